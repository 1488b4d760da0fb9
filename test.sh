#!/usr/bin/env bash
# Builds the test preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
halvane_install_deps
halvane_ccache_env

cmake --preset test
cmake --build --preset test
ctest --preset test -j "$(nproc)"
