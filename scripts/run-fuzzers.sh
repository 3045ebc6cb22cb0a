#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in their own build folder and runs each
# for a short while. Exits non-zero when a fuzzer finds a crash, a leak or undefined behaviour;
# the input that triggered it is kept in <build folder>/fuzz/artifacts.
#
#   scripts/run-fuzzers.sh [build folder]     (default build-fuzz)
#   DUVO_FUZZ_SECONDS=300 scripts/run-fuzzers.sh    run each fuzzer longer
set -euo pipefail

cd "$(dirname "$0")/.."
root="$(pwd)"
build_dir="${1:-build-fuzz}"
seconds="${DUVO_FUZZ_SECONDS:-30}"
jobs="${DUVO_FUZZ_JOBS:-$(nproc)}"

if ! command -v clang++ > /dev/null; then
    bash scripts/setup.sh
fi

# Lets ccache share objects between build folders and clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# Every UBSan report stops the run, except the few in code outside DUVO that scripts/ubsan.supp
# explains (the fuzz build makes only those checks recoverable).
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDUVO_BUILD_FUZZERS=ON -DDUVO_BUILD_TESTS=OFF -DDUVO_BUILD_BENCHMARKS=OFF > /dev/null

fuzzers=(duvo_fuzz_state duvo_fuzz_xml_files duvo_fuzz_update_announcement duvo_fuzz_kick_files
         duvo_fuzz_standalone_settings)
cmake --build "$build_dir" --parallel "$jobs" --target "${fuzzers[@]}"

# Seeds: the saved-state fixtures of the tests, small sample files (the kicks are made by
# tools/kickgen/make-fuzz-seeds.sh), and every input that once found a problem (kept in
# fuzz/seeds so each run checks it again).
declare -A seeds=(
    [duvo_fuzz_state]="$root/tests/data/state $root/fuzz/seeds/state"
    [duvo_fuzz_xml_files]="$root/fuzz/seeds/xml"
    [duvo_fuzz_update_announcement]="$root/fuzz/seeds/announcement"
    [duvo_fuzz_kick_files]="$root/fuzz/seeds/kicks"
    [duvo_fuzz_standalone_settings]="$root/fuzz/seeds/settings"
)

# Options of one fuzzer on top of the common ones. No single allocation of the kick loader is
# above 512 MB (a minute of eight channels at 192 kHz); one of a gigabyte is a size taken from
# the file without checking it.
declare -A options=(
    [duvo_fuzz_kick_files]="-malloc_limit_mb=1024"
)

artifacts="$build_dir/fuzz/artifacts"
mkdir -p "$artifacts"
failed=()

for fuzzer in "${fuzzers[@]}"; do
    corpus="$build_dir/fuzz/corpus/$fuzzer"
    mkdir -p "$corpus"
    seed_dirs=()
    for dir in ${seeds[$fuzzer]}; do
        if [ -d "$dir" ]; then seed_dirs+=("$dir"); fi
    done

    echo "== $fuzzer: ${seconds}s"
    # New inputs go to the first folder only, so the seed folders in the tree stay untouched.
    # shellcheck disable=SC2086 # the options are words
    if ! "$build_dir/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 ${options[$fuzzer]:-} \
            -print_final_stats=1 -artifact_prefix="$artifacts/$fuzzer-" \
            "$corpus" "${seed_dirs[@]}" 2>&1 | tail -n 40; then
        failed+=("$fuzzer")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzers that found a problem: ${failed[*]} (inputs in $artifacts)"
    exit 1
fi

echo "All fuzzers ran ${seconds}s without a finding."
