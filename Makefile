# The two commands: `make run` and `make test`. Each installs what is missing, configures and builds.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI builds with warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test package bench bench-deps clean

all: build

deps:
	@sh tools/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DEMBERTRAIL_WERROR=$(WERROR)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@sh tools/run.sh $(BUILD_DIR)/embertrail

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# A Debian package of both programs: sudo apt install ./$(BUILD_DIR)/embertrail_*.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The benchmarks build optimised in a folder of their own and end with one summary table.
BENCH_DIR ?= build-bench

bench-deps: deps
	@sh tools/install-deps.sh liblo-dev

bench: bench-deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DEMBERTRAIL_TESTS=OFF -DEMBERTRAIL_WERROR=$(WERROR)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@sh bench/run.sh $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR)
