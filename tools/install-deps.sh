#!/bin/sh
# Installs the Debian packages embertrail needs that are not there yet, for one task or more:
#
#   sh tools/install-deps.sh [build|run|check|test|PACKAGE]...
#
# build: the two programs and their manual pages (make build, and make install after it);
# run: build, and the virtual display make run falls back to where there is none;
# check: build, and GoogleTest for the quick suites (make check);
# test: everything every suite, the package checks and the benchmarks' build need (make test).
# Without arguments, test. Any other word is a package name (the benchmarks' extras, say).
# A second run finds nothing missing and touches neither apt nor the network.
set -eu

# The programs: compiler, build system and libraries.
build="cmake make g++ pkg-config
    libglut-dev libgl-dev libglu1-mesa-dev liboscpack-dev libx11-dev libxrandr-dev libpng-dev
    help2man"
# make run's headless demo: a virtual display, keys, and the window it waits for.
run="xvfb xauth xdotool x11-utils"
# The unit suites.
check="libgtest-dev libgmock-dev"
# The rest of the suites: the real program on Xvfb (screenshots, window managers, oscsend,
# network namespaces), the benchmarks' build, and the package's checks (lintian, the icon's
# PNGs, AppStream, the user unit), and Open MPI for embertrail-wall and the wall's suites.
test="libbenchmark-dev libopenmpi-dev openmpi-bin
    x11-apps x11-xserver-utils liblo-tools iproute2 fluxbox openbox
    lintian dpkg-dev librsvg2-bin appstream systemd"

[ $# -gt 0 ] || set -- test
packages=""
for word in "$@"; do
    case "$word" in
        build) packages="$packages $build" ;;
        run) packages="$packages $build $run" ;;
        check) packages="$packages $build $check" ;;
        test) packages="$packages $build $run $check $test" ;;
        *) packages="$packages $word" ;;
    esac
done

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) case " $missing " in
               *" $package "*) ;;
               *) missing="$missing $package" ;;
           esac ;;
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
