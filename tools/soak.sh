#!/bin/sh
# What hours of tracker input do to the real program, measured on a private Xvfb with the
# probe preloaded (it writes the time of every buffer swap):
#
#   sh tools/soak.sh BUILD soak [MINUTES] [CLEAR_SECONDS]
#       one TUIO cursor at 60 frames a second for MINUTES (10), with /embertrail/clear every
#       CLEAR_SECONDS (60; 0 sends none); every minute the frame rate and the resident memory,
#       and at the end the last minute's frame rate as a share of the first's
#   sh tools/soak.sh BUILD escape [POINTS]
#       a trail of POINTS points (100000), then Escape: how long the answer took, against the
#       frame time just before it
#
# BUILD is a build folder with the program, the remote and the probe (make soak uses the
# optimised one of make bench). Runs in a private network namespace when it can, so that it
# meets no other program on port 12345.
set -eu

build=$(cd "${1:?usage: soak.sh BUILD soak|escape ...}" && pwd)
mode=${2:-soak}
program="$build/embertrail"
remote="$build/tools/remote/embertrail-remote"
probe="$build/testsupport/libembertrail_probe.so"
for file in "$program" "$remote" "$probe"; do
    [ -e "$file" ] || { echo "soak: $file is not built" >&2; exit 1; }
done

if [ -z "${EMBERTRAIL_SOAK_INSIDE:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    EMBERTRAIL_SOAK_INSIDE=1 exec unshare -n sh -c 'ip link set lo up && exec sh "$0" "$@"' \
        "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/embertrail-soak-XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

EMBERTRAIL_SWAP_FD=4 LD_PRELOAD="$probe" "$program" 4>"$work/swaps" >/dev/null 2>"$work/err" &
pid=$!
cleanup() {
    kill "$pid" "$xvfb" 2>/dev/null || true
    [ -n "${sender:-}" ] && kill "$sender" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/swaps" ] && break; sleep 0.1; done

swaps() { echo $(($(stat -c %s "$work/swaps") / 8)); }
rss_mib() { awk '/^VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status"; }
# The last two swap times, in nanoseconds, as "previous latest".
last_two_swaps() {
    tail -c 16 "$work/swaps" | od -An -t d8 | tr -s ' \n' ' '
}

case "$mode" in
soak)
    minutes=${3:-10}
    clear_every=${4:-60}
    echo "soak: one cursor at 60 frames a second for $minutes min, clear every ${clear_every} s (0: never)"
    "$remote" gesture circle --seconds $((minutes * 60)) --fps 60 >/dev/null &
    sender=$!
    printf '%-8s %-14s %-10s\n' minute "frames/s" "RSS MiB"
    first=""
    last=""
    start=$(date +%s)
    next_clear=$clear_every
    for minute in $(seq "$minutes"); do
        before=$(swaps)
        while [ $(($(date +%s) - start)) -lt $((minute * 60)) ]; do
            if [ "$clear_every" -gt 0 ] && [ $(($(date +%s) - start)) -ge "$next_clear" ]; then
                "$remote" clear >/dev/null
                next_clear=$((next_clear + clear_every))
            fi
            sleep 1
        done
        rate=$(( ($(swaps) - before) / 60 ))
        [ -n "$first" ] || first=$rate
        last=$rate
        printf '%-8s %-14s %-10s\n' "$minute" "$rate" "$(rss_mib)"
    done
    echo "soak: the last minute ran at $((100 * last / (first > 0 ? first : 1))) % of the first's frame rate"
    ;;
escape)
    points=${3:-100000}
    echo "soak: a trail of $points points, then Escape"
    # Cursors at 1000 a second; the drain takes what each frame finds queued.
    "$remote" gesture line --seconds $((points / 1000)) --fps 1000 >/dev/null
    sleep 3
    set -- $(last_two_swaps)
    frame_ms=$((($2 - $1) / 1000000))
    begun=$(date +%s%N)
    xdotool key Escape
    wait "$pid" && status=0 || status=$?
    answered_ms=$((($(date +%s%N) - begun) / 1000000))
    echo "soak: the last frame took $frame_ms ms; Escape was answered in $answered_ms ms, status $status"
    ;;
*)
    echo "soak: the mode is soak or escape, not $mode" >&2
    exit 2
    ;;
esac
