#!/bin/sh
# Installs the Debian packages embertrail needs that are not there yet.
# A second run finds nothing missing and touches neither apt nor the network.
set -eu

# With arguments, installs those packages instead (the benchmarks' extras, say).
if [ $# -gt 0 ]; then
    packages="$*"
else
    packages="cmake make g++ pkg-config
    libglut-dev libgl-dev libglu1-mesa-dev liboscpack-dev libx11-dev libxrandr-dev libpng-dev
    libopenmpi-dev openmpi-bin x11-xserver-utils
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-apps x11-utils liblo-tools iproute2 fluxbox openbox
    help2man lintian dpkg-dev librsvg2-bin appstream systemd"
fi

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $package" ;;
    esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "embertrail: missing packages:$missing; install them as root (apt-get install$missing)" >&2
    exit 1
fi

echo "embertrail: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
