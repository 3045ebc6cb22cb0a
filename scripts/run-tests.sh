#!/usr/bin/env bash
# Runs the whole ctest suite of a build folder; GUI tests get a virtual display when there is none.
set -euo pipefail
build_dir="${1:-build}"
shift || true

run_ctest() { ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"; }

if [ -z "${DISPLAY:-}" ]; then
    export -f run_ctest
    export build_dir
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c 'run_ctest "$@"' _ "$@"
else
    run_ctest "$@"
fi
