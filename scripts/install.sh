#!/usr/bin/env bash
# Installs DUVO for the current user, or removes it again:
#   ~/.vst3/DUVO.vst3, with the factory kicks beside it in ~/.vst3/DUVO Presets
#   ~/.lv2/DUVO.lv2, with the factory kicks inside it in ~/.lv2/DUVO.lv2/DUVO Presets
#   ~/.local/lib/duvo/ (the standalone DUVO, its DUVO Presets and duvo-cli), started by the links
#   ~/.local/bin/duvo and ~/.local/bin/duvo-cli
#
#   scripts/install.sh ARTEFACTS_FOLDER DUVO_CLI   (make install)
#   scripts/install.sh --uninstall                 (make uninstall)
#
# Every file is checked before anything is copied, so a missing one stops the install with an
# error and leaves an earlier install as it was.
set -euo pipefail

die() {
    echo "install.sh: $*" >&2
    exit 1
}

vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
app_dir="$HOME/.local/lib/duvo"
bin_dir="$HOME/.local/bin"

# Replaces `dest` with a copy of `source`, copied beside it first so a failed copy leaves the old one.
replace_with_copy() {
    local source="$1" dest="$2"
    local staged
    staged="$(dirname "$dest")/.$(basename "$dest").new"
    rm -rf "$staged"
    cp -R "$source" "$staged"
    rm -rf "$dest"
    mv "$staged" "$dest"
}

# A link in ~/.local/bin is removed only when it is ours, leading into ~/.local/lib/duvo.
remove_our_link() {
    local link="$1"
    if [ -L "$link" ] && [[ "$(readlink "$link")" == "$app_dir/"* ]]; then
        rm -f "$link"
        echo "Removed $link"
    fi
}

remove_if_present() {
    if [ -e "$1" ] || [ -L "$1" ]; then
        rm -rf "$1"
        echo "Removed $1"
    fi
}

if [ "${1:-}" = "--uninstall" ]; then
    remove_if_present "$vst3_dir/DUVO.vst3"
    remove_if_present "$vst3_dir/DUVO Presets"
    remove_if_present "$lv2_dir/DUVO.lv2"
    remove_if_present "$lv2_dir/DUVO Presets"      # where older installs put the LV2 build's kicks
    remove_our_link "$bin_dir/duvo"
    remove_our_link "$bin_dir/duvo-cli"
    remove_if_present "$app_dir"
    echo "Your own kicks, favourites and settings stay in $HOME/.config/Quillfen/DUVO."
    exit 0
fi

[ $# -eq 2 ] || die "usage: install.sh ARTEFACTS_FOLDER DUVO_CLI, or install.sh --uninstall"
artefacts="$1"
cli="$2"

# Everything the install needs, checked up front.
need_folder_with_kicks() {
    [ -d "$1" ] || die "missing $1 (build first: make build)"
    [ -n "$(ls -A "$1")" ] || die "no factory kicks in $1"
}
need_folder_with_kicks "$artefacts/VST3/DUVO Presets"
need_folder_with_kicks "$artefacts/LV2/DUVO.lv2/DUVO Presets"
need_folder_with_kicks "$artefacts/Standalone/DUVO Presets"
compgen -G "$artefacts/VST3/DUVO.vst3/Contents/*-linux/DUVO.so" > /dev/null \
    || die "missing $artefacts/VST3/DUVO.vst3/Contents/<arch>-linux/DUVO.so (build first: make build)"
for f in "$artefacts/LV2/DUVO.lv2/manifest.ttl" "$artefacts/LV2/DUVO.lv2/dsp.ttl" "$artefacts/LV2/DUVO.lv2/libDUVO.so"; do
    [ -f "$f" ] || die "missing $f (build first: make build)"
done
for f in "$artefacts/Standalone/DUVO" "$cli"; do
    [ -f "$f" ] && [ -x "$f" ] || die "missing program $f (build first: make build)"
done

mkdir -p "$vst3_dir" "$lv2_dir" "$app_dir" "$bin_dir"

replace_with_copy "$artefacts/VST3/DUVO.vst3" "$vst3_dir/DUVO.vst3"
replace_with_copy "$artefacts/VST3/DUVO Presets" "$vst3_dir/DUVO Presets"
echo "Installed $vst3_dir/DUVO.vst3"

# LV2 hosts read every folder in ~/.lv2 as a bundle, so nothing but the bundle goes there; a
# "DUVO Presets" left beside it by an older install would be reported as a broken plug-in.
replace_with_copy "$artefacts/LV2/DUVO.lv2" "$lv2_dir/DUVO.lv2"
remove_if_present "$lv2_dir/DUVO Presets"
echo "Installed $lv2_dir/DUVO.lv2"

# The standalone finds its factory kicks next to the real executable, so the launcher is a link.
install -m 755 "$artefacts/Standalone/DUVO" "$app_dir/DUVO"
replace_with_copy "$artefacts/Standalone/DUVO Presets" "$app_dir/DUVO Presets"
ln -sfn "$app_dir/DUVO" "$bin_dir/duvo"
echo "Installed $app_dir/DUVO (run: ~/.local/bin/duvo)"

install -m 755 "$cli" "$app_dir/duvo-cli"
ln -sfn "$app_dir/duvo-cli" "$bin_dir/duvo-cli"
echo "Installed $app_dir/duvo-cli (run: ~/.local/bin/duvo-cli)"
