#!/usr/bin/env bash
# Cross-builds the Windows x86-64 programs on this Debian machine:
#
#   scripts/build-windows.sh [--package] [BUILD_DIR]    (default build-windows/)
#
# t3208tool.exe (a window program), t3208ctl.exe (a console program) and the
# tests that need no pseudo-terminal, with Debian's MinGW-w64 against a Qt for
# Windows: T3208_QT_MINGW names it (an installed Qt folder, or a tarball of
# one), else the kit in ../shared/windows is taken. A tarball is unpacked once
# into ${XDG_CACHE_HOME:-~/.cache}/t3208tool, outside the source tree.
# --package also makes t3208tool-VERSION-win64.zip and
# t3208tool-VERSION-win64-setup.exe in BUILD_DIR. --find-kit only prints the
# Qt for Windows it would take (status 2 when there is none).
# scripts/test-windows.sh runs the result under wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
package=0
find_only=0
if [ "${1:-}" = "--package" ]; then
  package=1
  shift
elif [ "${1:-}" = "--find-kit" ]; then
  find_only=1
  shift
fi
build="${1:-$root/build-windows}"

# The Qt for Windows: a folder holding lib/cmake/Qt6, or a tarball of one.
kit="${T3208_QT_MINGW:-}"
if [ -z "$kit" ]; then
  for dir in "$root/../shared/windows" /work/shared/windows; do
    found="$(ls "$dir"/qt6-mingw64-*.tar.* 2>/dev/null | sort | tail -1 || true)"
    if [ -n "$found" ]; then
      kit="$found"
      break
    fi
  done
fi
if [ -z "$kit" ] || [ ! -e "$kit" ]; then
  echo "build-windows: no Qt for Windows; set T3208_QT_MINGW to its folder or tarball" >&2
  exit 2
fi
if [ "$find_only" = 1 ]; then
  echo "$kit"
  exit 0
fi

"$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix wine64 nsis xdotool

if [ -f "$kit" ]; then
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/t3208tool"
  # One folder per tarball and its size, so a new kit is unpacked afresh.
  name="$(basename "$kit")"
  target="$cache/${name%%.tar*}-$(stat -c %s "$kit")"
  if [ ! -e "$target/.unpacked" ]; then
    echo "Unpacking $kit into $target"
    mkdir -p "$cache"
    rm -rf "$target.tmp"
    mkdir -p "$target.tmp"
    tar -xf "$kit" -C "$target.tmp"
    touch "$target.tmp/.unpacked"
    rm -rf "$target"
    mv "$target.tmp" "$target"
  fi
  kit="$target"
fi
qt="$(dirname "$(dirname "$(dirname "$(ls -d "$kit"/lib/cmake/Qt6 "$kit"/*/lib/cmake/Qt6 2>/dev/null | head -1)")")")"
if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "build-windows: $kit holds no Qt 6 (lib/cmake/Qt6/qt.toolchain.cmake)" >&2
  exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 >/dev/null
# The programs and the tests scripts/test-windows.sh runs; nothing else
# (T3208_WINDOWS_TARGETS=all builds every target).
targets=(t3208tool t3208ctl)
if [ "${T3208_WINDOWS_TARGETS:-}" = all ]; then
  targets=(all)
else
  while read -r t; do targets+=("$t"); done < <(
    ctest --test-dir "$build" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: \(tst_[A-Za-z0-9_]*\)$/\1/p')
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
if [ "$package" = 1 ]; then
  cmake --build "$build" --target windows_packages
fi
echo "Windows build: $build (Qt: $qt)"
