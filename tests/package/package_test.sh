#!/usr/bin/env bash
# Checks the Debian package `make package` wrote, the way Debian and a producer's machine meet it.
#   package_test.sh CHECK DEB REPOSITORY VERSION BUILD_OUTPUTS... [-- EXTRA...]
# CHECK is one of:
#   lintian    lintian reports no error and no warning (the overrides shipped say why)
#   metadata   the control fields, the menu entry, the software-centre listing and the manual
#              pages pass Debian's own validators
#   install    dpkg installs it into a throwaway root and purges it again without leftovers and
#              without touching the user's files; what the README promises is where it says, and
#              the installed duvo-cli runs
#   plugins    from that root, the plug-ins find the factory kicks in /opt (in a mount namespace of
#              the test's own, so the machine's /opt is never touched) and play them: the LV2 in
#              jalv on a JACK dummy server, both plug-ins through JUCE's hosting; and the packaged
#              standalone opens its window with the installed icon (needs a display)
#              EXTRA: LV2_HOST_TEST JACK_NOTE_PROBE LV2_URI BUNDLE_TESTS WINDOW_ICON_TEST
# BUILD_OUTPUTS are the files and folders the package is made from: a package older than any of
# them is stale, which fails. No package at all is a skip (exit 77): `make package` makes it.
set -euo pipefail

check="$1" deb="$2" repo="$3" version="$4"
shift 4
outputs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    outputs+=("$1")
    shift
done
[ "${1:-}" = "--" ] && shift
extra=("$@")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ ! -f "$deb" ]; then
    echo "SKIP: no package $deb: make package (make test does) writes it"
    exit 77
fi
newer="$(find "${outputs[@]}" -newer "$deb" \( -type f -o -type l \) -print -quit)"
[ -z "$newer" ] || fail "$deb is older than $newer: run make package again"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

app_id="audio.quillfen.duvo"
arch="$(dpkg --print-architecture)"

# The package's files, unpacked as dpkg would lay them out.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"

check_lintian() {
    command -v lintian > /dev/null || fail "lintian is missing: scripts/setup.sh installs it"
    # Overrides are shown with their reasons; lintian counts an overridden error as a failure once
    # they are shown, so the verdict comes from its E: and W: lines instead.
    lintian --fail-on none --display-info --show-overrides "$deb" > "$work/lintian.out" 2> "$work/lintian.err" \
        || fail "lintian did not run: $(cat "$work/lintian.err")"
    cat "$work/lintian.out"
    if grep -Eq '^[EW]: ' "$work/lintian.out"; then
        fail "lintian found errors or warnings: $(grep -E '^[EW]: ' "$work/lintian.out")"
    fi
    echo "lintian: no errors, no warnings ($(grep -c '^O: ' "$work/lintian.out" || true) tags overridden, $(grep -c '^I: ' "$work/lintian.out" || true) info)"
}

check_metadata() {
    # Control fields: the project's version, this machine's architecture, and the libraries
    # dpkg-shlibdeps found in the binaries along with the X11 ones JUCE opens at run time.
    [ "$(dpkg-deb -f "$deb" Package)" = duvo ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version), not $version"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture), not $arch"
    [ "$(basename "$deb")" = "duvo_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"
    local depends names
    depends="$(dpkg-deb -f "$deb" Depends)"
    names=" $(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<< "$depends") "
    for library in libc6 libstdc++6 libasound2 libfreetype6 libcurl3-gnutls libflac12 libvorbis0a libmpg123-0 libsndfile1 libx11-6; do
        [[ $names == *" $library "* ]] || fail "Depends lacks $library: $depends"
    done
    # The desktop's own file dialog, which JUCE runs when it finds one of these.
    [ "$(dpkg-deb -f "$deb" Recommends)" = "zenity | kdialog" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

    # The changelog's newest entry and the software centre's release are this version.
    local changelog="$work/changelog"
    gzip -dc "$unpacked/usr/share/doc/duvo/changelog.gz" > "$changelog"
    [ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] \
        || fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$changelog" -S Version), not $version"
    grep -q "<release version=\"$version\"" "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
        || fail "the metainfo names no release $version"

    desktop-file-validate "$unpacked/usr/share/applications/$app_id.desktop" > "$work/desktop.out" 2>&1 \
        || fail "desktop-file-validate: $(cat "$work/desktop.out")"
    [ ! -s "$work/desktop.out" ] || fail "desktop-file-validate: $(cat "$work/desktop.out")"
    grep -qx "Categories=AudioVideo;Audio;Music;" "$unpacked/usr/share/applications/$app_id.desktop" \
        || fail "the menu entry's categories"
    grep -qx "Icon=$app_id" "$unpacked/usr/share/applications/$app_id.desktop" || fail "the menu entry's icon"

    appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" > "$work/appstream.out" 2>&1 \
        || fail "appstreamcli validate: $(cat "$work/appstream.out")"
    cat "$work/appstream.out"

    # man's own warnings, as lintian asks for them: any line on stderr is a fault.
    local page
    for page in duvo duvo-cli; do
        LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
            man --warnings -E UTF-8 -l -Tutf8 -Z "$unpacked/usr/share/man/man1/$page.1.gz" \
            > "$work/$page.man" 2> "$work/$page.warnings" || fail "man cannot render $page(1)"
        [ ! -s "$work/$page.warnings" ] || fail "man warns about $page(1): $(cat "$work/$page.warnings")"
        [ -s "$work/$page.man" ] || fail "$page(1) renders empty"
    done
    echo "control fields, desktop-file-validate, appstreamcli and man --warnings: clean"
}

# A root of the test's own, with an empty dpkg database.
make_root() {
    root="$work/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
    touch "$root/var/lib/dpkg/status"
}

root_dpkg() {
    # The root has none of the libraries installed, so dependencies only warn. The log stays in
    # the test's folder: dpkg's default one is the machine's.
    dpkg --root="$root" --log="$work/dpkg.log" --force-depends --force-not-root --force-bad-path "$@"
}

# Every path under the root but dpkg's own records, for before/after comparisons.
list_root() {
    (cd "$root" && find . -path ./var/lib/dpkg -prune -o -print | LC_ALL=C sort)
}

check_install() {
    make_root
    # The user's own kicks, favourites and settings, which nothing of the package may touch.
    local config="$root/home/producer/.config/Quillfen/DUVO"
    mkdir -p "$config/User Kicks"
    echo "my kick" > "$config/User Kicks/Mine.wav"
    echo "<FAVORITES/>" > "$config/favorites.xml"
    (cd "$config" && find . -type f -exec sha256sum {} + | LC_ALL=C sort) > "$work/config.before"
    list_root > "$work/before"

    root_dpkg -i "$deb" > "$work/install.out" 2>&1 || fail "dpkg -i into the throwaway root: $(cat "$work/install.out")"
    [ "$(dpkg-query --root="$root" -W -f='${Status} ${Version}' duvo)" = "install ok installed $version" ] \
        || fail "dpkg does not list duvo $version as installed"

    # Everything where the README and the menu expect it.
    local expected=(
        "usr/lib/vst3/DUVO.vst3/Contents/$(uname -m)-linux/DUVO.so"
        usr/lib/lv2/DUVO.lv2/manifest.ttl usr/lib/lv2/DUVO.lv2/dsp.ttl usr/lib/lv2/DUVO.lv2/libDUVO.so
        usr/bin/duvo usr/bin/duvo-cli
        "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
        "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
        usr/share/man/man1/duvo.1.gz usr/share/man/man1/duvo-cli.1.gz
        usr/share/bash-completion/completions/duvo-cli
        usr/share/doc/duvo/copyright usr/share/doc/duvo/changelog.gz
    )
    local path
    for path in "${expected[@]}"; do
        [ -f "$root/$path" ] || fail "/$path is not installed"
    done
    for path in usr/bin/duvo usr/bin/duvo-cli; do
        [ -x "$root/$path" ] || fail "/$path is not executable"
    done
    local size
    for size in 16 22 24 32 48 64 128 256; do
        path="usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        [ -f "$root/$path" ] || fail "/$path is not installed"
        [ "$(identify -format '%wx%h' "$root/$path")" = "${size}x${size}" ] || fail "/$path is not $size × $size"
    done
    grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$root/usr/share/doc/duvo/copyright" \
        || fail "the copyright file is not machine-readable"
    grep -q "^License: GPL-3+" "$root/usr/share/doc/duvo/copyright" || fail "the copyright file names no GPL-3+"

    # The factory kicks once, in the machine-wide folder, exactly the kicks the build made; no
    # kick anywhere else, and no "DUVO Presets" folder in or beside a bundle.
    local presets="$root/opt/Quillfen/DUVO/Presets" factory="${extra[0]:-}"
    [ -d "$factory" ] || fail "no factory kick folder given"
    diff -r "$factory" "$presets" > "$work/kicks.diff" || fail "/opt/Quillfen/DUVO/Presets differs from the build's kicks: $(cat "$work/kicks.diff")"
    local kick_count
    kick_count="$(find "$presets" -type f | wc -l)"
    [ "$kick_count" -ge 1 ] || fail "no factory kicks installed"
    local strays
    strays="$(cd "$root" && find . -path ./opt -prune -o -path ./home -prune -o \( -iname '*.wav' -o -iname '*.aif' -o -iname '*.flac' -o -iname '*.ogg' -o -name 'DUVO Presets' \) -print)"
    [ -z "$strays" ] || fail "kicks outside /opt/Quillfen/DUVO/Presets: $strays"

    # The installed binaries are stripped, as Debian ships them.
    for path in usr/bin/duvo usr/bin/duvo-cli usr/lib/lv2/DUVO.lv2/libDUVO.so; do
        ! readelf -S "$root/$path" | grep -q '\.symtab' || fail "/$path is not stripped"
    done

    # The installed duvo-cli runs from the tree and reads the installed kicks.
    [ "$(HOME="$work" "$root/usr/bin/duvo-cli" --version)" = "duvo-cli $version" ] || fail "the installed duvo-cli --version"
    HOME="$work" "$root/usr/bin/duvo-cli" analyse --json "$presets" > "$work/analyse.json" \
        || fail "the installed duvo-cli cannot analyse the installed kicks"
    [ "$(grep -o '"path"' "$work/analyse.json" | wc -l)" = "$kick_count" ] \
        || fail "duvo-cli analysed $(grep -o '"path"' "$work/analyse.json" | wc -l) of the $kick_count installed kicks"

    # Every file the package lists is in the root, and nothing else was added.
    dpkg-deb -c "$deb" | sed -E -e 's/^([^ ]+ +){5}//' -e 's|/$||' | grep -v '^\.$' | LC_ALL=C sort > "$work/packaged"
    list_root > "$work/installed"
    LC_ALL=C comm -13 "$work/before" "$work/installed" > "$work/added"
    if ! diff <(LC_ALL=C comm -13 "$work/before" "$work/packaged") "$work/added" > "$work/added.diff"; then
        fail "the install added other paths than the package lists: $(cat "$work/added.diff")"
    fi

    # Installing again over itself works, then purge: the root is as before, the user's files too.
    root_dpkg -i "$deb" > "$work/reinstall.out" 2>&1 || fail "installing again: $(cat "$work/reinstall.out")"
    root_dpkg --purge duvo > "$work/purge.out" 2>&1 || fail "dpkg --purge: $(cat "$work/purge.out")"
    list_root > "$work/after"
    diff "$work/before" "$work/after" > "$work/leftovers" || fail "left behind after purge: $(cat "$work/leftovers")"
    (cd "$config" && find . -type f -exec sha256sum {} + | LC_ALL=C sort) > "$work/config.after"
    diff "$work/config.before" "$work/config.after" > /dev/null || fail "the user's files changed"
    [ -z "$(dpkg-query --root="$root" -W -f='${Status}' duvo 2> /dev/null | grep -v not-installed)" ] \
        || fail "dpkg still lists duvo after purge"

    echo "installed $(wc -l < "$work/added") paths into a throwaway root, duvo-cli $version ran and analysed" \
         "the $kick_count kicks; purged without leftovers, the user's files untouched"
}

check_plugins() {
    local lv2_host_test="${extra[0]}" probe="${extra[1]}" uri="${extra[2]}" bundle_tests="${extra[3]}"
    local window_icon_test="${extra[4]}"
    [ -n "${DISPLAY:-}" ] || fail "no display for the standalone: run under xvfb-run (make test does)"
    make_root
    root_dpkg -i "$deb" > "$work/install.out" 2>&1 || fail "dpkg -i into the throwaway root: $(cat "$work/install.out")"
    [ ! -e "$root/usr/lib/lv2/DUVO.lv2/DUVO Presets" ] || fail "the packaged LV2 carries its own kicks"

    # The plug-ins look for the kicks in the real /opt. A private mount namespace shows them the
    # root's /opt there; the machine's own /opt is never written or even seen by them.
    local unshare_options=(--mount)
    [ "$(id -u)" -eq 0 ] || unshare_options+=(--map-root-user)
    if ! unshare "${unshare_options[@]}" true 2> "$work/unshare.err"; then
        echo "SKIP: this machine allows no mount namespace: $(cat "$work/unshare.err")"
        exit 77
    fi

    local status=0
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare "${unshare_options[@]}" env ROOT="$root" WORK="$work" REPO="$repo" LV2_HOST_TEST="$lv2_host_test" \
        PROBE="$probe" URI="$uri" BUNDLE_TESTS="$bundle_tests" WINDOW_ICON_TEST="$window_icon_test" bash -c '
        set -euo pipefail
        mount --bind "$ROOT/opt" /opt
        [ -d /opt/Quillfen/DUVO/Presets ] || { echo "the root'"'"'s /opt is not in place"; exit 1; }

        DUVO_TEST_LV2_PATH="$ROOT/usr/lib/lv2" bash "$LV2_HOST_TEST" "$REPO" /nonexistent /nonexistent "$PROBE" "$URI"

        # Each plug-in loads, shows its parameters and plays its first factory kick.
        mkdir -p "$WORK/home"
        HOME="$WORK/home" DUVO_TEST_VST3_BUNDLE="$ROOT/usr/lib/vst3/DUVO.vst3" DUVO_TEST_LV2_BUNDLE="$ROOT/usr/lib/lv2/DUVO.lv2" \
            "$BUNDLE_TESTS" --gtest_filter="*BundleHosting*" --gtest_brief=1

        bash "$WINDOW_ICON_TEST" "$ROOT/usr/bin/duvo" "$ROOT/usr/share/icons/hicolor/128x128/apps/audio.quillfen.duvo.png" \
            "$ROOT/usr/share/applications/audio.quillfen.duvo.desktop"
    ' || status=$?
    # 77: the jalv test found no way to run a JACK server here.
    [ "$status" -ne 77 ] || exit 77
    [ "$status" -eq 0 ] || fail "the packaged plug-ins did not play the factory kicks from /opt/Quillfen/DUVO/Presets, or the standalone did not start"

    root_dpkg --purge duvo > /dev/null 2>&1 || fail "dpkg --purge"
    echo "the packaged LV2 played in jalv, and both plug-ins played, with the kicks from /opt/Quillfen/DUVO/Presets;" \
         "the packaged standalone opened its window with the icon"
}

case "$check" in
    lintian) check_lintian ;;
    metadata) check_metadata ;;
    install) check_install ;;
    plugins) check_plugins ;;
    *) fail "unknown check $check" ;;
esac
