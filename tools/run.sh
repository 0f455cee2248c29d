#!/bin/sh
# Starts embertrail on the desktop it was launched from.
set -eu
program="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "embertrail: no display found (DISPLAY is not set); run it from a desktop session, or set DISPLAY to an X server." >&2
    exit 1
fi
exec "$program"
