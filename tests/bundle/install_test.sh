#!/usr/bin/env bash
# `make install` into a temporary home keeps the README's promise: every file the README's
# install section names is there, the installed duvo-cli runs, the installed VST3 and LV2 load and
# play in a host, and `make uninstall` takes it all away again but the user's own kicks.
#   install_test.sh REPOSITORY ARTEFACTS_FOLDER DUVO_CLI BUNDLE_TESTS VERSION
set -euo pipefail
repo="$1" artefacts="$2" cli="$3" bundle_tests="$4" version="$5"
install_script="$repo/scripts/install.sh"

home="$(mktemp -d)"
refused_home="$(mktemp -d)"
trap 'rm -rf "$home" "$refused_home"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The paths the README's "Installing into hosts" section names, as `~/...`.
mapfile -t promised < <(sed -n '/^## Installing into hosts/,/^## [^I]/p' "$repo/README.md" \
                        | grep -o '`~/[^`]*`' | tr -d '`' | sort -u)
[ "${#promised[@]}" -ge 8 ] || fail "the README's install section names only: ${promised[*]}"
in_home() { echo "$home/${1#\~/}"; }

# A missing artefact is a loud error, and nothing is copied.
if output="$(HOME="$refused_home" bash "$install_script" "$artefacts" "$refused_home/no-duvo-cli" 2>&1)"; then
    fail "the install went on without duvo-cli: $output"
fi
grep -q "missing program $refused_home/no-duvo-cli" <<< "$output" || fail "unclear error for a missing duvo-cli: $output"
[ -z "$(ls -A "$refused_home")" ] || fail "a refused install still copied: $(ls -A "$refused_home")"

# What an older install left beside the LV2 bundle must go: hosts take it for a broken bundle.
mkdir -p "$home/.lv2/DUVO Presets"
mkdir -p "$home/.local/bin"
ln -s /bin/true "$home/.local/bin/someone-elses-tool"

HOME="$home" bash "$install_script" "$artefacts" "$cli" || fail "make install failed"

for path in "${promised[@]}"; do
    file="$(in_home "$path")"
    [ -e "$file" ] || fail "the README names $path, which was not installed"
    case "$path" in
        *"DUVO Presets") [ -n "$(ls -A "$file")" ] || fail "$path holds no kicks" ;;
        "~/.local/bin/"*) [ -x "$file" ] || fail "$path does not run" ;;
    esac
done

for entry in "$home/.lv2"/*; do
    [ -f "$entry/manifest.ttl" ] || fail "~/.lv2/$(basename "$entry") is not an LV2 bundle; every LV2 host would complain"
done

# The launchers lead to the real programs, beside their kicks.
[ "$(readlink -f "$home/.local/bin/duvo")" = "$home/.local/lib/duvo/DUVO" ] || fail "~/.local/bin/duvo leads elsewhere"
[ "$(HOME="$home" "$home/.local/bin/duvo-cli" --version)" = "duvo-cli $version" ] || fail "the installed duvo-cli --version"
HOME="$home" "$home/.local/bin/duvo-cli" analyse "$home/.vst3/DUVO Presets" > /dev/null \
    || fail "the installed duvo-cli cannot analyse the installed kicks"

# The installed plug-ins, hosted: each loads, shows its parameters and plays its first factory kick.
DUVO_TEST_VST3_BUNDLE="$home/.vst3/DUVO.vst3" DUVO_TEST_LV2_BUNDLE="$home/.lv2/DUVO.lv2" "$bundle_tests" \
    --gtest_filter='*BundleHosting*' \
    || fail "the installed VST3 or LV2 failed the hosting tests"

# A second install over the first works the same.
HOME="$home" bash "$install_script" "$artefacts" "$cli" > /dev/null || fail "installing again failed"

# Uninstall: everything installed goes, the user's own kicks and other tools stay.
user_kick="$home/.config/Quillfen/DUVO/User Kicks/Mine.wav"
mkdir -p "$(dirname "$user_kick")"
echo "my kick" > "$user_kick"

HOME="$home" bash "$install_script" --uninstall || fail "make uninstall failed"

for path in "${promised[@]}"; do
    case "$path" in *DUVO* | *duvo*) ;; *) continue ;; esac # not folders such as ~/.lv2 itself
    file="$(in_home "$path")"
    if [ -e "$file" ] || [ -L "$file" ]; then
        fail "$path is still there after uninstall"
    fi
done
[ -f "$user_kick" ] || fail "uninstall removed the user's own kick"
[ -L "$home/.local/bin/someone-elses-tool" ] || fail "uninstall removed a link that is not ours"

echo "install, hosting and uninstall as the README says: ${#promised[@]} paths checked"
