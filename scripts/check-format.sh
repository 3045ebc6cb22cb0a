#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says, naming each line that would change.
#   scripts/check-format.sh [FILE...]
# With no files it checks every .cpp and .h of src/, tools/, tests/, bench/ and fuzz/ that git knows.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format > /dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 2; }

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' \
                                        'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
fi

[ ${#files[@]} -gt 0 ] || { echo "check-format: no files to check" >&2; exit 2; }

if clang-format --style=file --dry-run -Werror "${files[@]}"; then
    echo "check-format: ${#files[@]} files formatted"
else
    echo "check-format: files above are not formatted; clang-format -i FILE... formats them" >&2
    exit 1
fi
