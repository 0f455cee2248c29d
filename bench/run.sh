#!/bin/sh
# Runs every benchmark built in the given build folder and ends with one table of the figures,
# their references, the ratios and whether each goal holds.
set -u

build=${1:-build-bench}
bench="$build/bench"
summary="$(cd "$build" && pwd)/bench-summary.tsv"
: >"$summary"
export EMBERTRAIL_BENCH_SUMMARY="$summary"

run() {
    name=$1
    shift
    echo
    echo "== $name"
    if [ ! -x "$bench/$name" ]; then
        printf '%s\tnot built\t-\t-\t-\tno\n' "$name" >>"$summary"
        return
    fi
    if ! "$bench/$name" "$@"; then
        printf '%s\tfailed\t-\t-\t-\tno\n' "$name" >>"$summary"
    fi
}

run motion_bench
run drain_bench
run packet_bench
run receive_bench --rounds=5
run render_bench
run latency_bench
run idle_bench
run wall_bench
run replay_bench
run tiled_wall_bench

# The floods side by side with d9ce754, the last commit before the receiver read its own socket
# into a deep queue: its program built once, from the repository's own history, beside ours.
reference="$build/flood-reference"
if [ ! -x "$reference/build/embertrail" ] && git rev-parse -q --verify 'd9ce754^{commit}' >/dev/null; then
    echo
    echo "== building d9ce754 for the flood's reference"
    rm -rf "$reference" && mkdir -p "$reference/source" &&
        git archive d9ce754 | tar -x -C "$reference/source" &&
        cmake -S "$reference/source" -B "$reference/build" -DCMAKE_BUILD_TYPE=Release \
            -DEMBERTRAIL_TESTS=OFF -DEMBERTRAIL_BENCH=OFF >/dev/null &&
        cmake --build "$reference/build" -j "$(nproc)" --target embertrail >/dev/null
fi
[ -x "$reference/build/embertrail" ] &&
    export EMBERTRAIL_FLOOD_REFERENCE="$(cd "$reference/build" && pwd)/embertrail"
# UDP port 12345, in a network namespace of its own where one can be made.
if [ -x "$bench/flood_bench" ] && unshare -n true 2>/dev/null; then
    echo
    echo "== flood_bench"
    unshare -n sh -c "ip link set lo up && exec '$bench/flood_bench'" ||
        printf '%s\tfailed\t-\t-\t-\tno\n' flood_bench >>"$summary"
else
    run flood_bench
fi

echo
echo "== summary"
awk -F '\t' '
    BEGIN { printf "%-46s %-18s %-26s %-10s %-22s %s\n", "figure", "measured", "reference", "ratio", "goal", "held" }
    { printf "%-46s %-18s %-26s %-10s %-22s %s\n", $1, $2, $3, $4, $5, $6 }
    $6 == "yes" { held++; heldList = heldList "  held:     " $1 " (" $5 ")\n" }
    $6 == "no" { failed++; failedList = failedList "  not held: " $1 " (" $5 ")\n" }
    END {
        printf "\n%d of %d goals held\n%s%s", held, held + failed, heldList, failedList
    }
' "$summary"
