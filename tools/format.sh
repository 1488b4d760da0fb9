#!/usr/bin/env bash
# Formats every tracked C++ source and header under src, tests, tools and bench in place with
# clang-format 14 and the repository's .clang-format. Usage: tools/format.sh [files...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/format_files.sh
halvane_format_start "$@"
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$HALVANE_CLANG_FORMAT" -i --style=file
