# make run      installs what is missing, builds the two programs and starts the window (or,
#               without a display, the headless demo)
# make test     installs what is missing, builds everything and runs every test through CTest
# make package  builds blocklab_<version>_amd64.deb here, and python3-blocklab_<version>_amd64.deb
# make reproducible  builds the package twice and compares the two byte for byte
# SKIP_DEPS=1 make ...  leaves the Debian packages to you (see scripts/install-deps).
MAKEFLAGS += --no-print-directory
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# Extra CMake settings, e.g. CMAKE_FLAGS=-DBLOCKLAB_WERROR=ON as CI builds.
CMAKE_FLAGS ?=
export SKIP_DEPS

.PHONY: all deps configure build run test package reproducible sanitize bench fuzz screenshot clean

all: build

# Each goal installs only what it uses: scripts/install-deps --runtime, --build or --test (all).
DEPS := --test
run: DEPS := --build --runtime
package reproducible sanitize bench: DEPS := --build

deps:
	@scripts/install-deps $(DEPS)

# Said before each build, as a first build takes a while; later ones redo only what changed.
BUILDS := everything, the tests included: about 5 minutes on two idle cores the first time
run: BUILDS := the two programs: about 3 minutes on two idle cores the first time
package: BUILDS := what the packages install: about 4 minutes on two idle cores the first time
announce = @echo "building $(BUILDS)"

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	$(announce)
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	$(announce)
	@cmake --build $(BUILD) -j $(JOBS) --target blocklab blocklab-cli
	@scripts/run

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# What the package installs, then CPack; the .deb is copied beside this Makefile.
package: configure
	$(announce)
	@cmake --build $(BUILD) -j $(JOBS) --target blocklab_installed
	@rm -f $(BUILD)/*.deb
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@cp $(BUILD)/*.deb .
	@ls *.deb

# The package built twice from two copies of the sources (other folders, other file times) and
# compared byte for byte; `make test` does it too where ccache is installed to keep it cheap.
reproducible: deps
	@tests/packaging/check_reproducible.sh . $(BUILD)/reproducible $(CMAKE_FLAGS)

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
