#!/bin/sh
# Fuzzes the OSC receive path: clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# over an oscpack built from Debian's source package with the same instrumentation, because
# the packaged library is not instrumented and hostile bytes reach its parser first.
#
#   FUZZ_SECONDS   how long to fuzz (default 300)
#   FUZZ_JOBS      parallel fuzzing processes (default 1)
#   FUZZ_BUILD_DIR the build tree (default build-fuzz); oscpack's sources stay inside it
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-300}
jobs=${FUZZ_JOBS:-1}
oscpack_version=1.1.0

# clang with its sanitizer and libFuzzer runtimes; dpkg-dev for apt-get source.
sh tools/install-deps.sh clang libclang-rt-dev dpkg-dev

# An earlier version of this script added source entries to the machine's own apt sources and
# left them there; they are ours, so they go.
if [ -f /etc/apt/sources.list.d/embertrail-deb-src.sources ] ||
    [ -f /etc/apt/sources.list.d/embertrail-deb-src.list ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    echo "fuzz: removing the deb-src entries an earlier make fuzz left in /etc/apt"
    $sudo rm -f /etc/apt/sources.list.d/embertrail-deb-src.sources \
        /etc/apt/sources.list.d/embertrail-deb-src.list
fi

source_dir="$build/oscpack-source/oscpack-$oscpack_version"
if [ ! -d "$source_dir" ]; then
    # apt-get source needs source entries. A private apt configuration in the build tree holds
    # them, made from the Debian mirrors the machine already uses, so that the machine's own
    # sources and package lists stay as they are.
    mkdir -p "$build"
    apt_dir="$(cd "$build" && pwd)/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
    : >"$apt_dir/sources.list"
    for list in /etc/apt/sources.list.d/*.sources; do
        [ -f "$list" ] || continue
        case "$list" in *embertrail-deb-src.sources) continue ;; esac
        sed 's/^Types: deb$/Types: deb-src/' "$list" >"$apt_dir/sources.list.d/$(basename "$list")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources.list"
    fi
    private_apt() {
        apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" \
            -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
            -o APT::Sandbox::User=root "$@"
    }
    echo "fuzz: reading Debian's source lists into $apt_dir"
    private_apt update -q
    mkdir -p "$build/oscpack-source"
    (cd "$build/oscpack-source" &&
        { private_apt source "oscpack=$oscpack_version-3" || private_apt source oscpack; })
    [ -d "$source_dir" ] || { echo "fuzz: oscpack $oscpack_version source not found" >&2; exit 1; }
fi

sanitize="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
oscpack_build="$build/oscpack"
oscpack_library="$oscpack_build/liboscpack.a"
if [ ! -f "$oscpack_library" ]; then
    mkdir -p "$oscpack_build"
    for unit in osc/OscTypes osc/OscReceivedElements osc/OscPrintReceivedElements \
        osc/OscOutboundPacketStream ip/IpEndpointName ip/posix/NetworkingUtils ip/posix/UdpSocket; do
        object="$oscpack_build/$(echo "$unit" | tr / _).o"
        # shellcheck disable=SC2086
        clang++ -std=c++17 -g -O1 $sanitize -DOSC_DETECT_ENDIANESS -I"$source_dir" \
            -c "$source_dir/$unit.cpp" -o "$object"
    done
    ar rcs "$oscpack_library" "$oscpack_build"/*.o
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" \
        -DEMBERTRAIL_FUZZ=ON "-DEMBERTRAIL_SANITIZE=address;undefined" -DEMBERTRAIL_BENCH=OFF \
        -DOSCPACK_INCLUDE_DIR="$root/$source_dir" -DOSCPACK_LIBRARY="$root/$oscpack_library"
fi
cmake --build "$build" --target osc_packet_fuzzer osc_stream_fuzzer recording_fuzzer -j "${JOBS:-$(nproc)}"

# The three targets share FUZZ_SECONDS, a third each, one after the other: the packet target
# takes one datagram an input into a fresh scene; the stream target takes a series of datagrams,
# updates, redraws and presses through one scene, with time-outs for its longest inputs; the
# recording target takes a recording file, read whole and replayed into a scene. New
# inputs go to a working corpus for each in the build tree; the checked-in seeds and
# regressions are read only. Crashes land in artifacts/ (the stream target's named stream-*),
# to be copied into tests/fuzz/regressions/ or tests/fuzz/stream-regressions/.
share=$(( (seconds + 2) / 3 ))
artifacts="$build/artifacts"
mkdir -p "$artifacts"
cd "$build"
failed=""
# fuzzer, working corpus, seeds, regressions, artifact name prefix, longest input, time-out (s)
#
# The targets' own output is closed (-close_fd_mask=3): every input is a fresh scene whose
# receiver says its first drop for each reason, which at thousands of inputs a second would fill
# the logs. libFuzzer's lines and the sanitizers' reports still show; the rule a stream input
# broke shows when the artifact is run again alone: ./tests/fuzz/osc_stream_fuzzer ARTIFACT.
run_target() {
    mkdir -p "$root/$build/$2"
    parallel=""
    if [ "$jobs" -gt 1 ]; then parallel="-jobs=$jobs -workers=$jobs"; fi
    echo "fuzz: $1 for $share s"
    # shellcheck disable=SC2086
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 "./tests/fuzz/$1" $parallel \
        -max_total_time="$share" -timeout="$7" -rss_limit_mb=2048 -max_len="$6" -close_fd_mask=3 \
        -dict="$root/tests/fuzz/osc.dict" -artifact_prefix="$root/$artifacts/$5" \
        -print_final_stats=1 "$root/$build/$2" "$root/tests/fuzz/$3" "$root/tests/fuzz/$4" ||
        failed="$failed $1"
}
run_target osc_packet_fuzzer corpus corpus regressions "" 4098 1
# A stream input's work is bounded (4 MiB of datagrams, the queue's 16 384 messages, the trail
# cleared past 1000 points after each update): the heaviest seed, a full queue of cursors
# drained and drawn, runs in 2.6 s under the sanitizers on a machine with every core busy
# (the fourteen seeds together in 0.4 s uninstrumented), and the heaviest input found so far
# in 0.55 s uninstrumented but 18 to 23 s under the sanitizers on a loaded machine, past
# libFuzzer's default of 10. 60 s leaves room for that and still ends a real hang, which never
# ends, within a minute.
run_target osc_stream_fuzzer stream-corpus stream-corpus stream-regressions stream- 16384 60
# A recording's replay is bounded to 64 frames and its packets to what the input holds; 64 KiB
# inputs hold floods of a few hundred messages in a frame.
run_target recording_fuzzer recording-corpus recording-corpus recording-regressions recording- 65536 10
if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed; the inputs are in $artifacts/" >&2
    exit 1
fi
