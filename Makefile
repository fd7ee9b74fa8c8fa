# Two entry points, both safe on a fresh Debian machine:
#   make run   build the game and start it on the sample content
#   make test  build with sanitizers and run every test
# and, for CI, make test-release: the tests of the optimised build, where
# timing and memory reuse differ from the sanitizer build.
ROOT := $(CURDIR)
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := true

RUN_DIR := build/run
TEST_DIR := build/test
RELEASE_TEST_DIR := build/release
BENCH_DIR := build/bench

.PHONY: deps run test test-release build-run build-test build-test-release build-bench bench \
	fuzz clean

deps:
	@scripts/install-deps

# The game and the packs it starts on, nothing else: the tests, benchmarks
# and fuzz replays have folders of their own. Configured every time, so that
# an older folder built with them drops them.
build-run: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVENK_TESTS=OFF \
		-DSOLVENK_BENCH=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target solvenk

# The test builds treat warnings in our own code as errors; they are
# configured every time, so that an older build folder takes that up too.
build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOLVENK_SANITIZE=ON \
		-DSOLVENK_HEADER_CHECK=ON -DSOLVENK_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

build-test-release: deps
	cmake -S . -B $(RELEASE_TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSOLVENK_WERROR=ON -DSOLVENK_BENCH=OFF
	cmake --build $(RELEASE_TEST_DIR) -j $(JOBS)

run: build-run
	scripts/run-game $(RUN_DIR)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The program tests labelled program_heavy run in the sanitizer build only
# (app/main/tests/sanitizer_enough_tests.cmake says which, and why).
test-release: build-test-release
	cd $(RELEASE_TEST_DIR) && ctest --output-on-failure -j $(JOBS) -LE program_heavy

# The benchmarks measure the optimised build, in a folder of their own; with
# the release tests' flags, so that the two share the compiler cache.
build-bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVENK_TESTS=OFF \
		-DSOLVENK_WERROR=ON -DSOLVENK_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target solvenk_bench

bench: build-bench
	scripts/run-benchmarks $(BENCH_DIR)

# libFuzzer targets need clang; see cmake/SolvenkTargets.cmake.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DSOLVENK_SANITIZE=ON -DSOLVENK_FUZZ=ON -DSOLVENK_TESTS=OFF -DSOLVENK_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
