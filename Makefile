# DUVO: the two commands of the README, plus install and the extra CI builds.
#   make run        set up, build in Release and start the standalone
#   make test       set up, build and run every test through ctest
#   make install    copy the VST3, LV2, standalone and duvo-cli into your home folder
#   make uninstall  remove them again (your own kicks and settings stay)

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# Lets ccache share objects between build folders and clones of the repository.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

ARTEFACTS := $(BUILD_DIR)/Duvo_artefacts/$(BUILD_TYPE)
STANDALONE := $(ARTEFACTS)/Standalone/DUVO

.PHONY: setup configure build run check-display test install uninstall bench sanitize-test clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: check-display build
	@"$(STANDALONE)"

check-display:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "DUVO needs a graphical display to start: DISPLAY is not set." >&2; exit 1; fi

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR)

install: build
	@bash scripts/install.sh "$(ARTEFACTS)" "$(BUILD_DIR)/tools/cli/duvo-cli"

uninstall:
	@bash scripts/install.sh --uninstall

bench: build
	@"$(BUILD_DIR)/bench/duvo_bench"

# Sanitizer builds of the test suite (used by CI).
sanitize-test: setup
	@bash scripts/sanitize-tests.sh

clean:
	@rm -rf $(BUILD_DIR)
