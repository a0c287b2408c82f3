# make run      installs what is missing, builds the two programs and starts the window (or,
#               without a display, the headless demo)
# make test     installs what is missing, builds everything and runs every test through CTest
# make package  builds blocklab_<version>_amd64.deb here, and python3-blocklab_<version>_amd64.deb
# SKIP_DEPS=1 make ...  leaves the Debian packages to you (see scripts/install-deps).
MAKEFLAGS += --no-print-directory
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# Extra CMake settings, e.g. CMAKE_FLAGS=-DBLOCKLAB_WERROR=ON as CI builds.
CMAKE_FLAGS ?=
export SKIP_DEPS

.PHONY: all deps configure build run test package sanitize bench fuzz screenshot clean

all: build

# Each goal installs only what it uses: scripts/install-deps --runtime, --build or --test (all).
DEPS := --test
run: DEPS := --build --runtime
package sanitize bench: DEPS := --build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target blocklab blocklab-cli
	@scripts/run

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# What the package installs, then CPack; the .deb is copied beside this Makefile.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target blocklab_installed
	@rm -f $(BUILD)/*.deb
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@cp $(BUILD)/*.deb .
	@ls *.deb

# The core and its tests once more with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBLOCKLAB_CORE_ONLY=ON -DBLOCKLAB_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target blocklab-bench
	@$(BUILD)/bench/blocklab-bench

# Each decoder's libFuzzer harness for FUZZ_SECONDS, with clang, ASan and UBSan, in build-fuzz.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# Retakes docs/screenshot.png of the window after a Run, under Xvfb.
screenshot: configure
	@cmake --build $(BUILD) -j $(JOBS) --target blocklab
	@scripts/screenshot
