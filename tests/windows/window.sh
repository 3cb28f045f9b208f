#!/usr/bin/env bash
# The window under wine on the X display $DISPLAY, as a user drives it:
#   tests/windows/window.sh t3208tool.exe OUTDIR [ARGS...]
# Started with ARGS (which map COM1 to a controller) and shown; its port
# opened with 打开, a handshake sent with 握手, the port closed with 关闭, the
# window closed with Alt+F4: it must exit with status 0. A second run keeps a
# traffic log, which must hold the request and the controller's good reply.
# Leaves OUTDIR/window.png (the window with the reply).
set -euo pipefail
exe="$1"
out="$2"
shift 2
fail() { echo "window: $*" >&2; exit 1; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-2}"; }
# The top-level X window under a point of the screen.
window_at() { xdotool mousemove "$1" "$2" getmouselocation --shell | sed -n 's/^WINDOW=//p'; }
root_window="$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
root_window="$((root_window))"

# One run: start, wait until shown, open, handshake, screenshot, close the
# port, Alt+F4; the exit status (124 when it did not end within 30 s).
drive() {
  # Wine's default font engine leaves line edits blank on a bare X server;
  # FreeType draws them.
  T3208_REPORT_SHOWN=1 timeout 180 wine64 "$exe" -platform windows:fontengine=freetype --lang zh \
    "$@" >"$out/window.out" 2>&1 &
  local pid=$!
  for _ in $(seq 1 120); do
    grep -q '^shown' "$out/window.out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "ended before showing: $(cat "$out/window.out")"
    sleep 0.5
  done
  grep -q '^shown' "$out/window.out" || fail "not shown within 60 s"
  sleep 2
  # Where the window says its buttons are: 打开 (Command32), 握手 (Command12),
  # 关闭 (Command33).
  at() {
    local xy
    xy="$(sed -n "s/^control $1 \([0-9]*\) \([0-9]*\)\r*$/\1 \2/p" "$out/window.out")"
    [ -n "$xy" ] || fail "the window does not show $1"
    echo "$xy"
  }
  local open handshake close
  open="$(at Command32)" && handshake="$(at Command12)" && close="$(at Command33)" || {
    kill "$pid"; wait "$pid" || true; return 1; }
  # A click lands where the window is drawn, not just where it has laid out
  # a button: each place must be on the window's own X window (the one under
  # 打开), not on the bare screen beside a window cut short.
  local window
  window="$(window_at $open)"
  for xy in "$open" "$handshake" "$close"; do
    if [ "$window" = "$root_window" ]; then
      kill "$pid"; wait "$pid" || true
      fail "no window drawn on the screen at $xy"
    elif [ "$(window_at $xy)" != "$window" ]; then
      kill "$pid"; wait "$pid" || true
      fail "a button at $xy lies outside the window drawn on the screen:$(xwininfo -id "$window" | grep -E 'Absolute|Width|Height' | tr -s ' \n' ' ')"
    fi
  done
  click $open 3
  click $handshake 3
  import -window root "$out/window.png"
  click $close 3
  xdotool mousemove 1200 80 click 1 sleep 1 key alt+F4
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" || true
    return 124
  fi
  local status=0
  wait "$pid" || status=$?
  return "$status"
}

status=0
drive "$@" || status=$?
[ "$status" = 0 ] || fail "exit status $status after Alt+F4: $(cat "$out/window.out")"
echo "the window showed, opened COM1, sent 握手, closed the port and exited with status 0"

log="$out/traffic.csv"
rm -f "$log"
status=0
drive --log "$(printf 'Z:%s' "$log" | tr / '\\')" "$@" || status=$?
grep -q 'tx,.*,request,01,20,.*01 20 00 39 C0' "$log" || fail "no handshake in the traffic log: $(cat "$log")"
grep -q 'rx,.*,good,01,20,.*01 20 00 39 C0' "$log" || fail "no good reply in the traffic log: $(cat "$log")"
echo "its traffic log holds the handshake and the good reply"
if [ "$status" != 0 ]; then
  fail "exit status $status after Alt+F4 with --log: $(cat "$out/window.out")"
fi
