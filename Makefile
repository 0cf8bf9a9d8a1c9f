# Mixalys: the set-up and build commands. Every target installs what is
# missing (scripts/install-deps), configures and builds before it runs.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# ccache, where installed, serves compilations it has seen before, also
# those of another checkout of the project (paths taken relative to it).
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
LAUNCHER := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test test-sanitize fuzz run bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(LAUNCHER) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite again, the program's code built with AddressSanitizer and
# UndefinedBehaviorSanitizer (leaks included); any finding fails the run.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DMIXALYS_SANITIZE=ON -DMIXALYS_BUILD_BENCH=OFF $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Every fuzz target (clang, libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) for FUZZ_SECONDS each; a crash, leak, timeout or running out of
# memory fails the run and leaves the input in $(FUZZ_DIR)/fuzz-artifacts.
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD_DIR=$(FUZZ_DIR) scripts/run-fuzz

run: build
	scripts/run-main

bench: build
	scripts/run-bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
