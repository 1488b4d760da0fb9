#!/usr/bin/env bash
# Measures a cold build of the test preset (AddressSanitizer + UndefinedBehaviorSanitizer, tests
# included) the way a fresh two-core CI machine sees it: a throwaway build folder, no compiler cache,
# the build pinned to two cores. Prints
#   cold_test_build_s <seconds>        wall time of the build step (configure not included)
#   compiler_cpu_s <seconds>           user + system CPU time of every compiler and linker run
#   configure_s <seconds>              wall time of the configure step
# followed by the ten slowest build steps from the build's .ninja_log.
#
# Usage: tools/build_time.sh [source-folder]        (default: this checkout)
#   HALVANE_BUILD_CORES   cores to pin the build to (taskset list, default "0,1")
#   HALVANE_BUILD_JOBS    parallel jobs (default: the number of pinned cores)
#   HALVANE_BUILD_KEEP=1  keep the build folder and print its path
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source_dir="$(cd "${1:-$here}" && pwd)"
cores="${HALVANE_BUILD_CORES:-0,1}"
jobs="${HALVANE_BUILD_JOBS:-$(taskset -c "$cores" nproc)}"

build_dir="$(mktemp -d "${TMPDIR:-/tmp}/halvane-build-time.XXXXXX")"
if [ "${HALVANE_BUILD_KEEP:-0}" != 1 ]; then
    trap 'rm -rf "$build_dir"' EXIT
fi

# No cache of any kind: every unit is compiled.
export CCACHE_DISABLE=1

seconds_since() { echo "$(($(date +%s%N) - $1))" | awk '{ printf "%.1f", $1 / 1e9 }'; }

start=$(date +%s%N)
(cd "$source_dir" && cmake --preset test -B "$build_dir" >"$build_dir.configure.log" 2>&1) || {
    cat "$build_dir.configure.log" >&2
    exit 1
}
configure_s=$(seconds_since "$start")
rm -f "$build_dir.configure.log"

# The CPU time of the children (compilers, linkers) is what a slower or busier machine scales with;
# the wall time is what a two-core machine waits.
cpu_before=$(awk '{ print $16 + $17 }' /proc/$$/stat)
start=$(date +%s%N)
taskset -c "$cores" cmake --build "$build_dir" -j "$jobs" >"$build_dir/build.log" 2>&1 || {
    tail -n 50 "$build_dir/build.log" >&2
    exit 1
}
build_s=$(seconds_since "$start")
cpu_after=$(awk '{ print $16 + $17 }' /proc/$$/stat)
ticks=$(getconf CLK_TCK)
cpu_s=$(awk -v a="$cpu_before" -v b="$cpu_after" -v t="$ticks" 'BEGIN { printf "%.1f", (b - a) / t }')

echo "cold_test_build_s $build_s"
echo "compiler_cpu_s $cpu_s"
echo "configure_s $configure_s"
echo "steps $(grep -vc '^#' "$build_dir/.ninja_log")"
echo "slowest steps (seconds, output):"
# .ninja_log: start ms, end ms, mtime, output, hash.
grep -v '^#' "$build_dir/.ninja_log" |
    awk -F'\t' '{ printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' |
    sort -rn | head -n 10
if [ "${HALVANE_BUILD_KEEP:-0}" = 1 ]; then
    echo "build folder: $build_dir"
fi
