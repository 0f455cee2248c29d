#!/bin/sh
# Starts embertrail on the desktop it was launched from; without one, runs the headless demo.
set -eu
program="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec sh "$(dirname "$0")/headless-run.sh" "$program"
fi
exec "$program"
