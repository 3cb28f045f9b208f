#!/usr/bin/env bash
# The window under wine on the X display $DISPLAY, as a user drives it:
#   tests/windows/window.sh t3208tool.exe OUTDIR [ARGS...]
# started with ARGS (which map COM1 to a controller), shown, its port opened
# with 打开, a handshake sent with 握手, the port closed with 关闭 and the
# window with Alt+F4; it must exit with
# status 0, and its traffic log must hold the request and the controller's
# good reply. Leaves OUTDIR/window.png (the window with the reply).
set -euo pipefail
exe="$1"
out="$2"
shift 2
fail() { echo "window: $*" >&2; exit 1; }
log="$out/traffic.csv"
rm -f "$log"
winlog="$(printf 'Z:%s' "$log" | tr / '\\')"

# Wine's default font engine leaves line edits blank on a bare X server;
# FreeType draws them.
T3208_REPORT_SHOWN=1 wine64 "$exe" -platform windows:fontengine=freetype --lang zh \
  --log "$winlog" "$@" >"$out/window.out" 2>&1 &
pid=$!
for _ in $(seq 1 120); do
  grep -q '^shown' "$out/window.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "ended before showing: $(cat "$out/window.out")"
  sleep 0.5
done
grep -q '^shown' "$out/window.out" || fail "not shown within 60 s"
sleep 2
# Where the buttons are in the window at its first size and place (Chinese
# captions): 打开 (Command32), 握手 (Command12), 关闭 (Command33).
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-2}"; }
click 490 165 3
click 470 240 3
import -window root "$out/window.png"
click 637 165 3
xdotool mousemove 1200 80 click 1 sleep 1 key alt+F4
status=0
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "still running 30 s after Alt+F4"
fi
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "exit status $status: $(cat "$out/window.out")"
grep -q '01 20 00 39 C0' "$log" || fail "no handshake in the traffic log: $(cat "$log")"
[ "$(grep -c '01 20 00 39 C0' "$log")" -ge 2 ] || fail "no reply in the traffic log: $(cat "$log")"
echo "the window showed, opened COM1, sent 握手, got its reply and closed with status 0"
