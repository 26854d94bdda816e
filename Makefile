# Wraps CMake + Ninja. `make run` starts the program, `make test` runs every test.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS       ?= 2
CMAKE_FLAGS ?=
# Release, as shipped: the tests run on the code the office runs, and CI needs no second build.
BUILD_TYPE ?= Release

.PHONY: all deps configure build run test test-asan fuzz bench deb clean

all: build

deps:
	@scripts/setup-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKARDO_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-demo $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Line tables only (-g1): the sanitizers' reports keep file and line, and the build and its links
# take less time than with full debug information.
test-asan: deps
	@cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKARDO_WERROR=ON -DKARDO_SANITIZE=ON -DKARDO_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@cd $(BUILD_ASAN) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 900

# The readers of outside input fuzzed with libFuzzer (clang, ASan + UBSan), each for
# FUZZ_SECONDS, two at a time; fails naming the input of any crash. The corpus is not grown.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DKARDO_FUZZ=ON -DKARDO_BENCH=OFF -DKARDO_WERROR=ON >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@scripts/run-fuzz $(BUILD_FUZZ) $(FUZZ_SECONDS) $(JOBS)

bench: build
	@scripts/run-bench $(BUILD)

# The Debian package kardo_<version>_amd64.deb in $(BUILD)/, checked by scripts/check-package.
deb: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && realpath kardo_*.deb

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
