#!/usr/bin/env bash
# Opens the real window under a virtual X server, checks what it shows, and closes it with
# the system's close request. The program runs as a copy in a small game folder that the
# second argument (the shell_data tool) writes.
set -u
bin=$1
data=$2
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
command -v import >/dev/null || { echo "no ImageMagick: skipped"; exit 77; }
work=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
# The server picks a free display number itself and writes it once it is ready, so runs side
# by side never meet on one display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
disp=:$(head -n 1 "$work/display")
export DISPLAY=$disp SDL_AUDIODRIVER=dummy KIROBANTO_BACKEND=sdl XDG_RUNTIME_DIR=$work
mkdir "$work/game"
"$data" "$work/game" || { echo "cannot write the game folder"; exit 1; }
cp "$bin" "$work/game/kirobanto"
# Leaks at exit are looked for by the other tests; here the system's own libraries (D-Bus, the
# X client) would be reported as they close.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$work/game/kirobanto" >"$work/out.log" 2>&1 &
gpid=$!
pixel() { convert "$work/screen.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-F]\{6\}'; }
# Waits until the screen shows every "X Y #RRGGBB" triple given, for up to 60 s: a loaded
# machine may take a while to map, switch or move the window. Reports what differs at the end.
fail=0
expect() {
  local deadline=$((SECONDS + 60)) bad
  while :; do
    bad=""
    if import -window root "$work/screen.png" 2>/dev/null; then
      local i=1
      while [ $i -le $# ]; do
        local x=${!i}; i=$((i + 1)); local y=${!i}; i=$((i + 1)); local want=${!i}; i=$((i + 1))
        local got; got=$(pixel "$x" "$y")
        [ "$got" = "$want" ] || bad="$bad pixel $x,$y: $got, expected $want;"
      done
    else
      bad="screenshot failed"
    fi
    [ -z "$bad" ] && return 0
    [ $SECONDS -ge $deadline ] && { echo "$bad"; fail=1; return 1; }
    sleep 0.2
  done
}
# The 642x482 window is centred on the 1024x768 screen: client (0,0) is at (192,144).
# The small game folder has no title pictures: the client area shows the black back buffer,
# inside the one-pixel border.
expect $((192 + 120)) $((144 + 100)) "#000000" \
       $((192 + 639)) $((144 + 479)) "#000000" \
       191 143 "#404040" \
       832 624 "#404040" \
       190 142 "#000000"
# Alt+Enter: full screen, the 640x480 picture scaled to the 1024x768 screen (no frame is left);
# again: back in the centred window.
if command -v xdotool >/dev/null; then
  xdotool mousemove 400 300
  xdotool key alt+Return
  sleep 1  # screenshots taken while the window changes mode can stall the change itself
  expect 191 143 "#000000" 832 624 "#000000" 1023 767 "#000000"
  xdotool key alt+Return
  sleep 1
  expect $((192 + 120)) $((144 + 100)) "#000000" 191 143 "#404040" 190 142 "#000000"
  # A left-button drag by more than 20 pixels moves the window with the pointer.
  xdotool mousemove 400 300 mousedown 1
  sleep 0.3
  xdotool mousemove 430 300
  sleep 0.3
  xdotool mousemove 480 340
  sleep 0.3
  xdotool mouseup 1
  expect $((191 + 50)) $((143 + 40)) "#404040" 191 143 "#000000"  # the frame's corner moved 50 right, 40 down
else
  echo "no xdotool: full-screen switching and dragging not checked"
fi
kill -TERM "$gpid"
for _ in $(seq 600); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$gpid" 2>/dev/null; then echo "the program did not close"; kill -9 "$gpid"; exit 1; fi
wait "$gpid"; rc=$?
[ "$rc" = 0 ] || { echo "exit status $rc"; cat "$work/out.log"; fail=1; }
exit $fail
