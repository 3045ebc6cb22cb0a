#!/usr/bin/env bash
# Installs the Debian packages that building and testing DUVO need.
# Idempotent and non-interactive: apt-get runs only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source                     # JUCE 7 modules and CMake package
    libasound2-dev libjack-jackd2-dev       # standalone audio devices
    libcurl4-gnutls-dev                     # JUCE networking (update service)
    libfreetype-dev libfontconfig1-dev      # text rendering
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libgl-dev
    libvorbis-dev libogg-dev libflac-dev    # system codecs JUCE links against
    libsoxr-dev                             # duvo-cli render --tune-to: the resampler
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils                    # GUI tests and the standalone smoke test without a display
    xdotool x11-apps imagemagick            # real-window tests: drive the standalone, capture the screen
    clang libclang-rt-14-dev                # sanitizer and fuzzer builds
    jalv jackd2 lilv-utils                  # the installed LV2 in a real host, on a JACK dummy server
    bsdutils util-linux                     # duvo-cli tests: a terminal (script), another user (setpriv), a full disk (unshare)
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
