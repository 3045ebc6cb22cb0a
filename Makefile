# DUVO: the two commands of the README, plus install and the extra CI builds.
#   make run        set up, build in Release and start the standalone
#   make test       set up, build, make the package and run every test through ctest
#   make install    copy the VST3, LV2, standalone and duvo-cli into your home folder
#   make uninstall  remove them again (your own kicks and settings stay)
#   make package    build, then write the Debian package build/duvo_VERSION_ARCH.deb
#   make windows    cross-build the Windows VST3, standalone, duvo-cli and installer
#   make windows-test  run the Windows build under Wine against the Linux one

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# Lets ccache share objects between build folders and clones of the repository.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

ARTEFACTS := $(BUILD_DIR)/Duvo_artefacts/$(BUILD_TYPE)
STANDALONE := $(ARTEFACTS)/Standalone/DUVO

.PHONY: setup configure build run check-display test install uninstall package bench sanitize-test windows windows-test clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: check-display build
	@"$(STANDALONE)"

# Before the build, so a terminal without a desktop hears it at once. JUCE's windows are X11 ones
# (XWayland's on a Wayland desktop); the standalone checks the display itself as it starts.
check-display:
	@if [ -z "$$DISPLAY" ]; then \
		echo "DUVO: cannot open a display, as DISPLAY is not set; start it from a desktop session or set DISPLAY" >&2; exit 1; fi

# The package is made first, from this same build, so the tests can check and install it.
test: package
	@bash scripts/run-tests.sh $(BUILD_DIR)

install: build
	@bash scripts/install.sh "$(ARTEFACTS)" "$(BUILD_DIR)/tools/cli/duvo-cli"

uninstall:
	@bash scripts/install.sh --uninstall

package: build
	@cd $(BUILD_DIR) && cpack --config CPackConfig.cmake

bench: build
	@"$(BUILD_DIR)/bench/duvo_bench"

# Sanitizer builds of the test suite (used by CI).
sanitize-test: setup
	@bash scripts/sanitize-tests.sh

# Windows, cross-built with mingw-w64 into its own build folder (scripts/windows/build.sh).
WINDOWS_BUILD_DIR ?= build-windows

windows:
	@bash scripts/setup-windows.sh
	@JOBS=$(JOBS) bash scripts/windows/build.sh $(WINDOWS_BUILD_DIR)

# Needs the Linux build too: the Windows build's audio, pitches and files are compared with it.
windows-test: build windows
	@bash scripts/windows/test.sh $(BUILD_DIR) $(WINDOWS_BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR)
