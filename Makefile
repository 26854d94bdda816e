# Wraps CMake + Ninja. `make run` starts the program, `make test` runs every test.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= 2
CMAKE_FLAGS ?=
# Release, as shipped: the tests run on the code the office runs, and CI needs no second build.
BUILD_TYPE ?= Release

.PHONY: all deps configure build run test test-asan bench deb clean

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

test-asan: deps
	@cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARDO_WERROR=ON -DKARDO_SANITIZE=ON -DKARDO_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@cd $(BUILD_ASAN) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@scripts/run-bench $(BUILD)

# The Debian package kardo_<version>_amd64.deb in $(BUILD)/, checked by scripts/check-package.
deb: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && realpath kardo_*.deb

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
