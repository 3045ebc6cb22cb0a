#!/usr/bin/env bash
# Installs the Debian packages that building and testing DUVO need, and any named as arguments
# (scripts/setup-windows.sh names the Windows build's).
# Idempotent and non-interactive: apt-get runs only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source                     # JUCE 7 modules and CMake package
    libasound2-dev libjack-jackd2-dev       # standalone audio devices
    libcurl4-gnutls-dev                     # JUCE networking (update service)
    nlohmann-json3-dev                      # the update service reads its JSON announcement with it
    libpugixml-dev                          # XML from outside (host states, ui.xml, favourites, update.xml)
    libfreetype-dev libfontconfig1-dev      # text rendering
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libgl-dev
    libvorbis-dev libogg-dev libflac-dev    # system codecs JUCE links against
    libsndfile1-dev                         # reads the kicks (WAV, AIFF, FLAC, MP3 through libmpg123)
    libsoxr-dev                             # duvo-cli render --tune-to: the resampler
    libcli11-dev                            # duvo-cli: its command-line parser
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils                    # GUI tests and the standalone smoke test without a display
    xdotool x11-apps imagemagick            # real-window tests: drive the standalone, capture the screen
    python3-gi gir1.2-gtk-3.0               # real-window tests: a GTK3 window to drag from and drop on
    openbox python3-xlib                    # the laptop-screen test: a window manager that keeps panels' struts, and a panel
    clang libclang-rt-14-dev                # sanitizer and fuzzer builds
    clang-format                            # scripts/check-format.sh: the style of .clang-format
    lame                                    # the MP3 seeds of the kick-file fuzzer (tools/kickgen/make-fuzz-seeds.sh)
    jalv jackd2 lilv-utils                  # the installed LV2 in a real host, on a JACK dummy server
    inotify-tools                           # real-window test: which folders the standalone opens
    liblilv-dev samplv1-lv2 valgrind        # bench/first_open.sh: our LV2 host, another LV2 instrument beside DUVO, callgrind
    bsdutils util-linux                     # duvo-cli tests: a terminal (script), another user (setpriv), a full disk (unshare)
    dpkg-dev lintian                        # make package: dependencies from the binaries (dpkg-shlibdeps), the package's checks
    desktop-file-utils appstream man-db     # checks of the menu entry, the software-centre listing and the manual pages
    bash-completion                         # the completion test runs duvo-cli's completion as bash would
    "$@"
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
