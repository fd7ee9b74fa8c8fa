# Two entry points, both safe on a fresh Debian machine:
#   make run   build the game and start it on the sample content
#   make test  build with sanitizers and run every test
ROOT := $(CURDIR)
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(ROOT)
export CCACHE_NOHASHDIR := true

RUN_DIR := build/run
TEST_DIR := build/test

.PHONY: deps run test build-run build-test bench fuzz clean

deps:
	@scripts/install-deps

$(RUN_DIR)/build.ninja:
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOLVENK_SANITIZE=ON \
		-DSOLVENK_HEADER_CHECK=ON

build-run: deps $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)

build-test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

run: build-run
	scripts/run-game $(RUN_DIR)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build-run
	scripts/run-benchmarks $(RUN_DIR)

# libFuzzer targets need clang; see cmake/SolvenkTargets.cmake.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DSOLVENK_SANITIZE=ON -DSOLVENK_FUZZ=ON -DSOLVENK_TESTS=OFF -DSOLVENK_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS)

clean:
	rm -rf build
