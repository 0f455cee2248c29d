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

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

source_dir="$build/oscpack-source/oscpack-$oscpack_version"
if [ ! -d "$source_dir" ]; then
    # apt-get source needs source entries; add them for the mirrors already in use.
    if ! apt-get source --print-uris oscpack >/dev/null 2>&1; then
        echo "fuzz: adding deb-src entries for the configured Debian mirrors"
        for list in /etc/apt/sources.list.d/*.sources; do
            [ -f "$list" ] || continue
            case "$list" in *embertrail-deb-src.sources) continue ;; esac
            sed 's/^Types: deb$/Types: deb-src/' "$list"
        done | $sudo tee /etc/apt/sources.list.d/embertrail-deb-src.sources >/dev/null
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list |
                $sudo tee /etc/apt/sources.list.d/embertrail-deb-src.list >/dev/null
        fi
        $sudo apt-get update -q
    fi
    mkdir -p "$build/oscpack-source"
    (cd "$build/oscpack-source" && apt-get source "oscpack=$oscpack_version-3" || apt-get source oscpack)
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
cmake --build "$build" --target osc_packet_fuzzer osc_stream_fuzzer -j "${JOBS:-$(nproc)}"

# The two targets share FUZZ_SECONDS, half each, one after the other: the packet target takes
# one datagram an input into a fresh scene; the stream target takes a series of datagrams,
# updates, redraws and presses through one scene, with time-outs for its longest inputs. New
# inputs go to a working corpus for each in the build tree; the checked-in seeds and
# regressions are read only. Crashes land in artifacts/ (the stream target's named stream-*),
# to be copied into tests/fuzz/regressions/ or tests/fuzz/stream-regressions/.
share=$(( (seconds + 1) / 2 ))
artifacts="$build/artifacts"
mkdir -p "$artifacts"
cd "$build"
failed=""
# fuzzer, working corpus, seeds, regressions, artifact name prefix, longest input, time-out (s)
run_target() {
    mkdir -p "$root/$build/$2"
    parallel=""
    if [ "$jobs" -gt 1 ]; then parallel="-jobs=$jobs -workers=$jobs"; fi
    echo "fuzz: $1 for $share s"
    # shellcheck disable=SC2086
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 "./tests/fuzz/$1" $parallel \
        -max_total_time="$share" -timeout="$7" -rss_limit_mb=2048 -max_len="$6" \
        -dict="$root/tests/fuzz/osc.dict" -artifact_prefix="$root/$artifacts/$5" \
        -print_final_stats=1 "$root/$build/$2" "$root/tests/fuzz/$3" "$root/tests/fuzz/$4" ||
        failed="$failed $1"
}
run_target osc_packet_fuzzer corpus corpus regressions "" 4098 1
run_target osc_stream_fuzzer stream-corpus stream-corpus stream-regressions stream- 16384 10
if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed; the inputs are in $artifacts/" >&2
    exit 1
fi
