#!/usr/bin/env bash
# Installs what the Windows cross-build and its tests under Wine need (make windows,
# make windows-test), on top of scripts/setup.sh. Idempotent: does nothing when all is there.
#
# The third-party libraries are cross-built from Debian's source packages, so apt needs a
# deb-src entry for the archive the machine already uses; one is added, once, when there is none.
set -euo pipefail

packages=(
    mingw-w64 libz-mingw-w64-dev            # the cross compilers (the -posix ones), zlib for MinGW
    wine wine64                             # runs build-time tools, the tests and the installer
    nsis                                    # makensis: the installer
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# dpkg-source (dpkg-dev, which setup.sh installs) unpacks the sources; apt must know where they are.
if ! apt-get source --print-uris libogg > /dev/null 2>&1; then
    echo "Adding a deb-src entry for Debian 12 (the Windows build cross-builds Debian's sources)"
    $SUDO tee /etc/apt/sources.list.d/duvo-deb-src.sources > /dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $SUDO apt-get update -qq
fi

bash "$(dirname "$0")/setup.sh" "${packages[@]}"
