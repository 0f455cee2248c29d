#!/bin/sh
# Installs what only the benchmarks need: liblo, the reference OSC server they measure against.
# A second run finds nothing missing and touches neither apt nor the network.
set -eu

packages="liblo-dev"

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
    echo "embertrail: the benchmarks miss:$missing; install them as root (apt-get install$missing)" >&2
    exit 1
fi

echo "embertrail: installing$missing for the benchmarks"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
