#!/usr/bin/env bash
# The Windows build (make windows): cross-builds DUVO with mingw-w64 into its own build folder,
#   BUILD_DIR/Duvo_artefacts/Release/VST3/DUVO.vst3     the VST3 bundle (Contents/x86_64-win)
#   BUILD_DIR/Duvo_artefacts/Release/Standalone/DUVO.exe
#   BUILD_DIR/tools/cli/duvo-cli.exe
#   BUILD_DIR/DUVO-<version>-setup.exe                  the installer (NSIS)
# The third-party libraries are cross-built once into BUILD_DIR/deps (build-deps.sh); a second
# run rebuilds only what changed in DUVO.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${1:-build-windows}"
jobs="${JOBS:-$(nproc)}"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

bash "$root/scripts/windows/build-deps.sh" "$build_dir"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/mingw-w64.cmake" \
    -DDUVO_WINDOWS_DEPS="$build_dir/deps/prefix" \
    -DJUCE_DIR="$(dirname "$(find /usr/lib -path '*cmake/JUCE-*/JUCEConfig.cmake' -print -quit)")" \
    -DDUVO_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build_dir" --parallel "$jobs"

# The installer, from a staging folder holding exactly what it installs.
version="$(sed -n 's/^project(DUVO VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
artefacts="$build_dir/Duvo_artefacts/Release"
stage="$build_dir/stage"
rm -rf "$stage" && mkdir -p "$stage"
cp -r "$artefacts/VST3/DUVO.vst3" "$stage/"
cp "$artefacts/Standalone/DUVO.exe" "$build_dir/tools/cli/duvo-cli.exe" "$stage/"
cp -r "$artefacts/Standalone/DUVO Presets" "$stage/DUVO Presets"
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build_dir/DUVO-$version-setup.exe" \
    "$root/packaging/windows/installer.nsi"
echo "windows: $build_dir/DUVO-$version-setup.exe"
