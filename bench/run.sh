#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark program with repetitions and prints, after the
# usual output, one line per comparison:
#   RATIO <name> <ours/reference>     median time of ours divided by the reference's (lower is better)
#   FIGURE <name> <microseconds>      median time of a benchmark that has no reference
# Naming: a program registers "<name>/ours[/args]" beside "<name>/ref[/args]"; a second reference
# "<name>/ref_<lib>[/args]" prints as "<name>_vs_<lib>"; "<name>/figure[/args]" prints as a FIGURE.
# Usage: bench/run.sh [filter-regex-on-program-names]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
# Reference libraries the benchmarks compare against; only benchmarks install them.
halvane_install_deps python3 libmimalloc-dev libtbb-dev liblz4-dev libbullet-dev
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
