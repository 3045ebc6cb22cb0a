#!/usr/bin/env bash
# Installs DUVO for the current user:
#   ~/.vst3/DUVO.vst3 and ~/.vst3/DUVO Presets
#   ~/.lv2/DUVO.lv2 and ~/.lv2/DUVO Presets
#   ~/.local/lib/duvo/ (the standalone, its factory kicks, duvo-cli) with launchers in ~/.local/bin
set -euo pipefail
artefacts="${1:?usage: install.sh <artefacts folder>}"
tools_dir="${2:-$(dirname "$(dirname "$artefacts")")/tools}"

install_bundle() {
    local bundle="$1" dest="$2"
    mkdir -p "$dest"
    rm -rf "$dest/$(basename "$bundle")"
    cp -R "$bundle" "$dest/"
    rm -rf "$dest/DUVO Presets"
    cp -R "$(dirname "$bundle")/DUVO Presets" "$dest/DUVO Presets"
    echo "Installed $dest/$(basename "$bundle")"
}

install_bundle "$artefacts/VST3/DUVO.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/DUVO.lv2" "$HOME/.lv2"

# The standalone finds its factory kicks next to the real executable, so the launcher is a link.
app_dir="$HOME/.local/lib/duvo"
mkdir -p "$app_dir" "$HOME/.local/bin"
install -m 755 "$artefacts/Standalone/DUVO" "$app_dir/DUVO"
rm -rf "$app_dir/DUVO Presets"
cp -R "$artefacts/Standalone/DUVO Presets" "$app_dir/DUVO Presets"
ln -sf "$app_dir/DUVO" "$HOME/.local/bin/duvo"
echo "Installed $app_dir/DUVO (run: ~/.local/bin/duvo)"

if [ -x "$tools_dir/duvo-cli" ]; then
    install -m 755 "$tools_dir/duvo-cli" "$app_dir/duvo-cli"
    ln -sf "$app_dir/duvo-cli" "$HOME/.local/bin/duvo-cli"
    echo "Installed $app_dir/duvo-cli (run: ~/.local/bin/duvo-cli)"
fi
