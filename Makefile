# The two commands: `make run` and `make test`. Each installs what is missing, configures and builds.
# `make check` is the quick one for the edit-compile-test loop: the unit suites alone.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI builds with warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps deps-build deps-run deps-check configure reconfigure build run check test test-sanitized \
	fuzz package install uninstall test-fresh-root bench bench-deps soak clean

all: build

# Each task installs only the Debian packages it needs (tools/install-deps.sh lists each set):
# deps everything make test needs, the others what their names say.
deps:
	@sh tools/install-deps.sh test
deps-build:
	@sh tools/install-deps.sh build
deps-run:
	@sh tools/install-deps.sh run
deps-check:
	@sh tools/install-deps.sh check

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DEMBERTRAIL_WERROR=$(WERROR)

configure: deps-build $(BUILD_DIR)/CMakeCache.txt

# A build folder configured before GoogleTest was installed has no suites: looked for again.
reconfigure: configure
	cmake -S . -B $(BUILD_DIR) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps-run build
	@sh tools/run.sh $(BUILD_DIR)/embertrail

# The suites labelled unit: no display, no fixed port, no sanitizer builds; seconds.
check: deps-check reconfigure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unit_suites
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L '^unit$$'

# Every suite, then the sanitizer builds: what CI runs.
test: deps reconfigure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized

# make test goes on with every test under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the receiver's and the line writer's threaded tests under ThreadSanitizer, each build in a
# folder of its own. A package of instrumented programs would depend on the sanitizer runtimes:
# that one is left out.
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
# The preloaded library keeps Mesa's driver loaded until the leak check, so that the driver's
# own allocations are suppressed by name.
ASAN_ENV = ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1 \
	LD_PRELOAD=$(CURDIR)/$(ASAN_DIR)/tests/sanitizers/libkeep_libraries_loaded.so
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1

test-sanitized: deps
	cmake -S . -B $(ASAN_DIR) -DEMBERTRAIL_WERROR=$(WERROR) "-DEMBERTRAIL_SANITIZE=address;undefined" -DEMBERTRAIL_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -E '^Package\.'
	cmake -S . -B $(TSAN_DIR) -DEMBERTRAIL_WERROR=$(WERROR) -DEMBERTRAIL_SANITIZE=thread -DEMBERTRAIL_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target osc_tests overload_tests output_tests
	$(TSAN_ENV) $(TSAN_DIR)/tests/unit/osc_tests
	$(TSAN_ENV) $(TSAN_DIR)/tests/load/overload_tests
	$(TSAN_ENV) $(TSAN_DIR)/tests/unit/output_tests

# Fuzzes the OSC receive path and the recording reader for FUZZ_SECONDS in FUZZ_JOBS processes,
# a third of the time each: one datagram an input, streams of datagrams and frames, recording
# files; crashes land in build-fuzz/artifacts/
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 1

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) sh tools/fuzz.sh

# A Debian package of both programs: sudo apt install ./$(BUILD_DIR)/embertrail_*.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Both programs and what goes with them under PREFIX, built first; the list of what was put
# there is kept for uninstall, apart from cmake's own manifest, which every cmake --install
# (the tests' among them) writes over.
PREFIX ?= $(HOME)/.local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	cp $(BUILD_DIR)/install_manifest.txt $(BUILD_DIR)/installed-files.txt

# Removes every file the last make install put, and the folders of embertrail's own it leaves
# empty.
uninstall:
	@test -f $(BUILD_DIR)/installed-files.txt || \
		{ echo "embertrail: nothing installed by make install from $(BUILD_DIR)" >&2; exit 1; }
	xargs -d '\n' rm -f -- < $(BUILD_DIR)/installed-files.txt
	xargs -d '\n' -n 1 dirname < $(BUILD_DIR)/installed-files.txt | sort -u | grep embertrail | \
		xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm -f $(BUILD_DIR)/installed-files.txt

# Installs that package into a fresh Debian root (debootstrap; needs root and the network) and
# runs the installed program there.
test-fresh-root: package
	@sh tools/install-deps.sh debootstrap
	sh tools/fresh-root-test.sh $$(ls $(BUILD_DIR)/embertrail_*.deb | head -1)

# The benchmarks build optimised in a folder of their own and end with one summary table.
BENCH_DIR ?= build-bench

# liblo is the reference OSC server, SDL2 the peer's window and context.
bench-deps: deps
	@sh tools/install-deps.sh liblo-dev libsdl2-dev

bench: bench-deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DEMBERTRAIL_TESTS=OFF -DEMBERTRAIL_WERROR=$(WERROR)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@sh bench/run.sh $(BENCH_DIR)

# Hours of tracker input in minutes: a 10-minute soak of one 60 Hz cursor with a clear every
# minute, then Escape on a 100 000-point trail, on the optimised build of make bench.
soak: bench-deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DEMBERTRAIL_TESTS=OFF -DEMBERTRAIL_WERROR=$(WERROR)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target embertrail embertrail-remote embertrail_probe
	sh tools/soak.sh $(BENCH_DIR) soak 10 60
	sh tools/soak.sh $(BENCH_DIR) escape 100000

clean:
	rm -rf $(BUILD_DIR)
