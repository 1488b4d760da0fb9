#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark program with repetitions and prints, after the
# usual output, one line per comparison:
#   RATIO <name> <ours/reference>     median time of ours divided by the reference's (lower is better)
#   FIGURE <name> <microseconds>      median time of a benchmark that has no reference
# Naming: a program registers "<name>/ours[/args]" beside "<name>/ref[/args]"; a second reference
# "<name>/ref_<lib>[/args]" prints as "<name>_vs_<lib>"; "<name>/figure[/args]" prints as a FIGURE.
# A lower bound rather than a peer (a hot page-cache read, a memcpy) is always a second reference
# named ref_read or ref_copy, so it prints as "<name>_vs_read" or "<name>_vs_copy".
# With HALVANE_BUILD_TIME=1 it also measures a cold two-core build of the test preset
# (tools/build_time.sh, several minutes) and prints
#   FIGURE cold_test_build_s <seconds>
# Usage: bench/run.sh [filter-regex-on-program-names]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
# Reference libraries the benchmarks compare against; only benchmarks install them. Every one is
# required: a missing one stops the run here instead of dropping its comparisons from the output.
bench_references=(libmimalloc-dev libtbb-dev liblz4-dev libeigen3-dev libsquish-dev libssl-dev libbullet-dev libglm-dev liblua5.1-0-dev)
halvane_install_deps python3 "${bench_references[@]}"
for package in "${bench_references[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    echo "bench/run.sh: the reference library package $package is missing and could not be installed" >&2
    exit 1
  fi
done
halvane_ccache_env

cmake --preset bench
cmake --build --preset bench

filter="${1:-.}"
out="build/bench/results"
mkdir -p "$out"
rm -f "$out"/*.json
for program in build/bench/bench/bin/bench_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "$name" | grep -Eq "$filter" || continue
  echo "== $name"
  "$program" --benchmark_repetitions="${BENCH_REPETITIONS:-7}" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json
done
python3 bench/ratio.py "$out"/*.json

if [ "${HALVANE_BUILD_TIME:-0}" = 1 ]; then
  seconds=$(tools/build_time.sh | awk '$1 == "cold_test_build_s" { print $2 }')
  echo "FIGURE cold_test_build_s $seconds"
fi
