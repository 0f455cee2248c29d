#!/bin/sh
# Runs embertrail where there is no display: on a private Xvfb, driven by embertrail-remote
# (a figure of eight, a tilt, the eight again), with a PNG of the screen every second, one
# during the tilt and one at the end.
# usage: tools/headless-run.sh BUILD_DIR/embertrail   (EMBERTRAIL_SHOTS picks the folder)
set -eu

program="$1"
build=$(cd "$(dirname "$program")" && pwd)
remote="$build/tools/remote/embertrail-remote"
screenshot="$build/tools/screenshot/embertrail-screenshot"
shots="${EMBERTRAIL_SHOTS:-$build/headless-run}"
started=$(date +%s.%N)

for tool in Xvfb xdotool xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "embertrail: $tool is missing; make deps installs it" >&2
        exit 1
    fi
done

mkdir -p "$shots"
rm -f "$shots"/screenshot-*.png
work=$(mktemp -d)
xvfb=""
app=""
errors=""
shooter=""
cleanup() {
    for pid in $shooter $app $errors $xvfb; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# How the program ended, from the status the shell gives: 128 + n when signal n killed it.
ending() {
    if [ "$1" -gt 128 ]; then
        echo "was killed by SIG$(kill -l "$1") (signal $(($1 - 128)))"
    else
        echo "ended with status $1"
    fi
}

# Xvfb picks a free display itself and writes its number once it accepts clients. Without
# -noreset it resets whenever its last client leaves, as each xwininfo below does, and the
# reset cuts off the program while it connects.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
done
if ! grep -q . "$work/display" 2>/dev/null; then
    echo "embertrail: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$(cat "$work/display")"
export DISPLAY
echo "embertrail: no display here, so running on a virtual one ($DISPLAY, 1024x768)"

# The program's own lines go straight to the terminal as it writes them; its error lines are
# kept as well, to tell why it ended should it end at start.
mkfifo "$work/errors"
tee "$work/errors.log" <"$work/errors" >&2 &
errors=$!
"$program" 2>"$work/errors" &
app=$!

# The receiver is listening before the window shows: setup runs before the first frame.
for _ in $(seq 100); do
    xwininfo -root -children 2>/dev/null | grep -q '1024x768+0+0' && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$app" 2>/dev/null; then
    status=0
    wait "$app" || status=$?
    app=""
    wait "$errors" || true
    errors=""
    if grep -q "unable to bind udp socket" "$work/errors.log"; then
        echo "embertrail: the program could not listen on UDP port 12345: another program holds it (see README, Troubleshooting)" >&2
    else
        echo "embertrail: the program $(ending "$status") at start" >&2
    fi
    exit 1
fi

shoot() {
    "$screenshot" "$shots/screenshot-$1.png"
}

# One picture a second while the remote plays, until told to stop; bounded all the same.
(
    for n in $(seq -w 1 30); do
        [ -e "$work/stop" ] && break
        shoot "$n"
        sleep 1
    done
) &
shooter=$!

"$remote" gesture eight --seconds 3 --fps 60
# A short tilt: it drifts everything by 20 pixels a frame per unit, and there is no frame limit.
"$remote" tilt 0.06 0.02 0
sleep 0.5
shoot tilt
"$remote" tilt 0 0 0
"$remote" gesture eight --seconds 3 --fps 60
# At once: with no frame limit the particles wander a few pixels every frame, a thousand frames
# a second here, and the picture is to show them where the gesture left them.
shoot last

touch "$work/stop"
wait "$shooter" || true
shooter=""

# Keys go to the window under the pointer: there is no window manager to give it focus.
xdotool mousemove 600 500 key Escape
status=0
wait "$app" || status=$?
app=""
# Its last error lines (a sanitizer's report, say) are through once tee ends.
wait "$errors" || true
errors=""

ended=$(date +%s.%N)
echo "embertrail: $(ending "$status") after $(echo "$started $ended" | awk '{printf "%.1f", $2 - $1}') s; the screenshots:"
ls "$shots"/screenshot-*.png
exit "$status"
