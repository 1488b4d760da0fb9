#!/usr/bin/env bash
# Fails when a tracked C++ source or header under src, tests, tools or bench differs from what
# clang-format 14 makes of it, listing each such file. tools/format.sh mends them.
# Usage: tools/check_format.sh [files...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/format_files.sh
halvane_format_start "$@"
mapfile -t offenders < <(printf '%s\0' "${files[@]}" |
    xargs -0 -n 20 -P "$(nproc)" sh -c 'for f; do "$0" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' \
        "$HALVANE_CLANG_FORMAT" | sort)
if [ ${#offenders[@]} -gt 0 ]; then
    echo "These ${#offenders[@]} files differ from .clang-format (tools/format.sh mends them):" >&2
    printf '  %s\n' "${offenders[@]}" >&2
    exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
