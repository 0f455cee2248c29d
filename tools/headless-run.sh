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
shooter=""
cleanup() {
    for pid in $shooter $app $xvfb; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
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

# The program's own lines go straight to the terminal as it writes them.
"$program" &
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
    echo "embertrail: the program ended at start with status $status (is UDP port 12345 in use? see README, Troubleshooting)" >&2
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

touch "$work/stop"
wait "$shooter" || true
shooter=""
shoot last

# Keys go to the window under the pointer: there is no window manager to give it focus.
xdotool mousemove 600 500 key Escape
status=0
wait "$app" || status=$?
app=""

ended=$(date +%s.%N)
echo "embertrail: ended with status $status after $(echo "$started $ended" | awk '{printf "%.1f", $2 - $1}') s; the screenshots:"
ls "$shots"/screenshot-*.png
exit "$status"
