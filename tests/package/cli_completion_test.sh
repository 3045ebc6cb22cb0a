#!/usr/bin/env bash
# duvo-cli's bash completion, run by bash-completion itself as a shell would on Tab, and its manual
# page: every option `duvo-cli help COMMAND` lists is completed and documented for that command.
#   cli_completion_test.sh REPOSITORY DUVO_CLI
set -uo pipefail
repo="$1" cli="$2"
completion="$repo/packaging/duvo-cli.bash-completion"
manpage="$repo/packaging/duvo-cli.1"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || fail "bash-completion is missing: scripts/setup.sh installs it"
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# What Tab offers after the given words; the last word is the one being completed.
complete_words() {
    COMP_WORDS=(duvo-cli "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _duvo_cli duvo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2> /dev/null
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local wanted="$1"
    shift
    local got
    got="$(complete_words "$@")"
    [ "$got" = "$wanted" ] || fail "duvo-cli $* <Tab> offers '$got', not '$wanted'"
}

expect_among() {
    local wanted="$1"
    shift
    local got
    got=" $(complete_words "$@") "
    [[ $got == *" $wanted "* ]] || fail "duvo-cli $* <Tab> does not offer $wanted (offers:$got)"
}

# Commands, and the values of the options that take one of a few.
expect "--help --version -h analyse help render" ""
expect "render" re
expect "analyse render" help ""
expect "--tune-to" render kick.wav --tu
expect "aif aiff flac wav" render kick.wav -o out --format ""
expect "F F#" render kick.wav --tune-to F
expect "--jobs" analyse --jo
expect "--quiet" render --qu

# Kicks and folders where a path goes, never other files; after "--" only paths.
mkdir -p "$work/kicks/sub"
touch "$work/kicks/Deep.wav" "$work/kicks/Loud.AIFF" "$work/kicks/notes.txt" "$work/kicks/-odd.wav"
cd "$work/kicks" || fail "cd"
expect "-odd.wav Deep.wav Loud.AIFF sub" analyse ""
expect "Deep.wav" render D
expect "-odd.wav" render -- -
cd - > /dev/null || fail "cd"

# Every option duvo-cli's own help lists, completed and in the manual page, under its command.
MANWIDTH=200 man -l "$manpage" 2> /dev/null | col -b > "$work/manual.txt"
[ -s "$work/manual.txt" ] || fail "the manual page does not render"
man_section() {
    awk -v name="$1" '$0 ~ "^   " name "$" { inside = 1; next } /^   [a-z]+$/ || /^[A-Z]/ { inside = 0 } inside' "$work/manual.txt"
}

checked=0
for command in analyse render; do
    help="$("$cli" help "$command")" || fail "duvo-cli help $command"
    # Option lines: "  --name[, -n] [VALUE]  description"; the options end at the first double space.
    options="$(grep -E '^  +-' <<< "$help" | sed -E 's/^ +//; s/  .*$//' | grep -oE -- '(^|[ ,])-{1,2}[a-z][a-z-]*' | tr -d ' ,')"
    [ -n "$options" ] || fail "found no options in duvo-cli help $command"
    completed=" $(complete_words "$command" -) "
    section="$(man_section "$command")"
    [ -n "$section" ] || fail "the manual page has no section for $command"
    for option in $options; do
        [[ $completed == *" $option "* ]] || fail "duvo-cli $command - <Tab> does not offer $option (offers:$completed)"
        grep -Eq -- "(^|[ ,])$option([ ,=]|$)" <<< "$section" || fail "the manual page's $command section does not document $option"
        checked=$((checked + 1))
    done
done

echo "completion and manual page: $checked options of duvo-cli's help checked, commands, values and paths complete"
