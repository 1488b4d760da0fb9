#!/usr/bin/env bash
# Builds the test preset (AddressSanitizer + UndefinedBehaviorSanitizer), runs every test, then checks
# that every source file matches .clang-format (tools/check_format.sh; tools/format.sh mends them).
# Fails when a test fails or a file differs.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
halvane_install_deps
halvane_ccache_env

cmake --preset test
cmake --build --preset test
status=0
ctest --preset test -j "$(nproc)" || status=$?
tools/check_format.sh || status=1
exit $status
