#!/bin/sh
# Installs the package of `make package` into a fresh Debian root and runs the installed
# program there: on a virtual display, driven by the installed remote, ended by Escape.
# Needs root (debootstrap, chroot) and the network (Debian's mirror).
#
#   sh tools/fresh-root-test.sh build/embertrail_0.1.0_amd64.deb [ROOT]
#
# The root is made once in ROOT (build-root/bookworm) and copied for every run, so that each
# run installs into a root that has seen nothing of embertrail.
set -eu

deb=$(readlink -f "$1")
base=${2:-build-root/bookworm}
mirror=${EMBERTRAIL_MIRROR:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-root-test: needs root for debootstrap and chroot" >&2
    exit 1
fi

if [ ! -x "$base/bin/sh" ]; then
    echo "fresh-root-test: making a Debian bookworm root in $base (once)"
    rm -rf "$base"
    mkdir -p "$base"
    # What the test itself needs in the root beside the package: a display, keys, a sender.
    debootstrap --variant=minbase --include=xvfb,xauth,xdotool,x11-utils,ca-certificates \
        bookworm "$base" "$mirror"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/embertrail-root-XXXXXX")
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    umount "$root/dev" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/embertrail.deb"

echo "fresh-root-test: installing $(basename "$deb") and what it depends on"
chroot "$root" sh -eu -c '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends /tmp/embertrail.deb
'

echo "fresh-root-test: running the installed programs"
# In a network namespace of its own: the run needs no network, and so meets nothing else on
# UDP port 12345.
unshare -n sh -eu -c 'ip link set lo up && exec chroot "$1" sh -eu -c "$2"' run-in-root "$root" '
    embertrail --version
    embertrail-remote --version
    man_pages=$(ls /usr/share/man/man1/embertrail.1.gz /usr/share/man/man1/embertrail-remote.1.gz)
    echo "manual pages: $man_pages"
    ls /usr/share/icons/hicolor/scalable/apps/embertrail.svg /usr/share/metainfo/*embertrail.metainfo.xml
    Xvfb :7 -screen 0 1024x768x24 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1 &
    xvfb=$!
    export DISPLAY=:7
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    embertrail >/tmp/embertrail.out 2>/tmp/embertrail.err &
    program=$!
    for _ in $(seq 100); do grep -q "listening" /tmp/embertrail.out 2>/dev/null && break; sleep 0.1; done
    sleep 1
    embertrail-remote cursor 0.5 0.25 --id 7
    embertrail-remote clear
    for _ in $(seq 100); do grep -q "^clear$" /tmp/embertrail.out && break; sleep 0.1; done
    xdotool key Escape
    status=0
    wait $program || status=$?
    kill $xvfb
    echo "standard output:"; cat /tmp/embertrail.out
    echo "standard error:"; cat /tmp/embertrail.err
    grep -q "^7 0.5 0.25$" /tmp/embertrail.out
    grep -q "^clear$" /tmp/embertrail.out
    [ "$status" -eq 0 ] || { echo "embertrail ended with status $status"; exit 1; }
'
echo "fresh-root-test: the package installs and runs in a fresh Debian root"
