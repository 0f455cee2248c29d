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
