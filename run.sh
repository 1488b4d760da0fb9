#!/usr/bin/env bash
# Builds the release program, builds the demo content with the project's tools and runs the
# program on it headless for a bounded number of frames, printing its log.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
halvane_install_deps
halvane_ccache_env

cmake --preset release
cmake --build --preset release

demo="$PWD/build/release/demo"
export HALVANE_FRAMES="${HALVANE_FRAMES:-1300}"
# The selector key (F9) once the boot has reached "sequence", then Up onto "gamedata_install" in the
# scene list and Return to choose it, so the run ends in the install scene with its models drawn.
export HALVANE_PRESS="${HALVANE_PRESS-F9@800,Up@840,Return@860}"
export HALVANE_HOME="${HALVANE_HOME:-$PWD/build/release/home}"
# The picture of the run's last presented frame.
export HALVANE_SCREENSHOT="${HALVANE_SCREENSHOT:-$PWD/build/release/last_frame.png}"
mkdir -p "$HALVANE_HOME"
# The demo content, plus the language an installer would record (HALVANE_LOCALE, 1033 by default).
build/release/tools/demo/halvane-demo "$demo" --locale "${HALVANE_LOCALE:-1033}"
cd "$demo"
set +e
"$OLDPWD/build/release/src/app/Halvane" "$@"
status=$?
set -e
echo "Halvane exited with status $status"
[ -f "$HALVANE_SCREENSHOT" ] && echo "last frame: $HALVANE_SCREENSHOT"
exit $status
