#!/usr/bin/env bash
# Runs the whole ctest suite of a build folder; GUI tests get a virtual display when there is none.
#   scripts/run-tests.sh [build folder] [extra ctest arguments...]
set -euo pipefail
build_dir="${1:-build}"
shift || true

ctest_command=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@")

if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest_command[@]}"
else
    "${ctest_command[@]}"
fi
