#!/usr/bin/env bash
# The Windows installer under wine (WINEPREFIX, DISPLAY and PATH to wine64 set
# by the caller): installs silently per machine, the installed programs run
# without the build's DLLs, the Start-menu entry starts the window, and the
# silent uninstall removes all it installed but a file the user put there.
#   tests/windows/installer.sh t3208tool-VERSION-win64-setup.exe
set -euo pipefail
setup="$1"
dir="$WINEPREFIX/drive_c/Program Files/t3208tool"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/t3208tool.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\t3208tool'
fail() { echo "installer: $*" >&2; exit 1; }
# Only what the package brings: no build folders on the DLL search path.
unset WINEPATH

timeout 300 wine64 "$setup" /S
timeout 120 wineserver -w
for f in t3208tool.exe t3208ctl.exe uninstall.exe Qt6Core.dll Qt6Widgets.dll Qt6Charts.dll \
         Qt6SerialPort.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
         platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  [ -f "$dir/$f" ] || fail "not installed: $f"
done
[ -f "$link" ] || fail "no Start-menu entry"
timeout 60 wine64 reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "not in the list of programs"
echo "installed: $(cd "$dir" && find . -type f | wc -l) files"

out="$(timeout 60 wine64 "$dir/t3208ctl.exe" --simulate --json handshake)" || fail "installed t3208ctl.exe: $out"
echo "$out" | grep -q '"kind":"good"' || fail "installed t3208ctl.exe got no good reply: $out"
# The Start-menu entry, as a user clicks it: the window shows; Alt+F4 ends it.
timeout 60 wine64 start /unix "$link"
for _ in $(seq 1 120); do
  xdotool search --class t3208tool >/dev/null 2>&1 && break
  sleep 0.5
done
xdotool search --class t3208tool >/dev/null 2>&1 || fail "the Start-menu entry did not start the window"
sleep 3
xdotool mousemove 1200 80 click 1 sleep 1 key alt+F4
timeout 60 wineserver -w || fail "the window from the Start menu did not end after Alt+F4"
echo "the Start-menu entry started the window"

echo "my settings" >"$dir/notes.txt"
timeout 300 wine64 "$dir/uninstall.exe" /S
timeout 120 wineserver -w
sleep 1
timeout 120 wineserver -w
left="$(cd "$dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')"
[ "$left" = "./notes.txt " ] || fail "left behind: $left"
[ ! -e "$link" ] || fail "the Start-menu entry stayed"
! timeout 60 wine64 reg query "$key" >/dev/null 2>&1 || fail "still in the list of programs"
echo "uninstalled: only the user's notes.txt is left"
