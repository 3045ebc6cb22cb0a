#!/usr/bin/env bash
# Builds the test suite with sanitizers and runs it:
#   build-asan: AddressSanitizer + UndefinedBehaviorSanitizer, every test
#   build-tsan: ThreadSanitizer, the multi-threaded tests (suites named Concurrency*, the key cache
#               and the update check, whose fetch runs on its own thread)
# Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="$(nproc)"

configure_and_build() {
    local dir="$1" sanitizers="$2"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDUVO_SANITIZE="$sanitizers" -DDUVO_BUILD_BENCHMARKS=OFF -DDUVO_BUILD_BUNDLE_TESTS=OFF > /dev/null
    cmake --build "$dir" --parallel "$jobs" --target duvo_tests
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure_and_build build-asan "address,undefined"
bash scripts/run-tests.sh build-asan

echo "== ThreadSanitizer (the tests that run several threads)"
configure_and_build build-tsan "thread"
bash scripts/run-tests.sh build-tsan -R '^(Concurrency|KeyCache|UpdateService|SettingsPanel)'
