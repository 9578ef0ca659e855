# The two entry points of the README: `make run` and `make test`. Each installs the Debian
# dependencies, configures and builds before it runs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build programs run install test test-asan test-asan-core test-tsan-core \
	test-fuzz clean
PREFIX ?= $(HOME)/.local

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the two programs and what they load at run time: no tests, benchmarks or test tools.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

# The desktop app when a display is there (its desktop entry installed first, so "vexalumo:"
# links reach it); otherwise the command-line client's status.
run: programs
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		scripts/install-desktop-entry $(BUILD)/bin/VexaLumo && exec $(BUILD)/bin/VexaLumo; \
	else \
		echo "make run: no display (DISPLAY or WAYLAND_DISPLAY), so no desktop app; here is vexalumo status:"; \
		exec $(BUILD)/bin/vexalumo status; \
	fi

# Both programs and the resources under PREFIX (default ~/.local), and the desktop entry.
install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)
	scripts/install-desktop-entry $(PREFIX)/bin/VexaLumo

test: build
	scripts/run-tests $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in their own build folder.
test-asan: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DVEXA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-asan -j $(JOBS)
	scripts/run-tests $(BUILD)-asan

# The suites without Qt (the kit's, the core's and the command-line client's) under the same
# sanitizers: the part of test-asan that a machine of four cores finishes in CI's time.
test-asan-core: deps
	cmake -S . -B $(BUILD)-asan-core -G Ninja -DVEXA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
		-DVEXA_BUILD_APP=OFF
	cmake --build $(BUILD)-asan-core -j $(JOBS)
	scripts/run-tests $(BUILD)-asan-core

# The same suites without Qt under ThreadSanitizer, which cannot share a build with the address
# sanitizer. Tests/tsan.supp holds what it reports wholly inside system libraries.
test-tsan-core: deps
	cmake -S . -B $(BUILD)-tsan-core -G Ninja -DVEXA_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=Debug \
		-DVEXA_BUILD_APP=OFF
	cmake --build $(BUILD)-tsan-core -j $(JOBS)
	scripts/run-tests $(BUILD)-tsan-core

# The fuzz targets built with clang (the compiler with libFuzzer) as fuzzers under
# AddressSanitizer and UBSan, each run briefly over its seeds. Only they and the libraries they
# link are built, without the app. Then the saves' target, whose faults come rarest (one in
# thousands of inputs), fuzzes on from its seeds with two workers for FUZZ_SAVE_SECONDS, its
# scratch folders in memory where /dev/shm takes them. Tests/Fuzz/README.md says how to fuzz
# for longer.
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
	-fno-omit-frame-pointer
FUZZ_SAVE_SECONDS ?= 240
test-fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVEXA_BUILD_APP=OFF -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz-targets
	ctest --test-dir $(BUILD)-fuzz -L fuzz --output-on-failure -j $(JOBS)
	mkdir -p $(BUILD)-fuzz/fuzz-save/corpus
	cd $(BUILD)-fuzz/fuzz-save && \
		TMPDIR=$$(if [ -d /dev/shm ] && [ -w /dev/shm ]; then echo /dev/shm; else echo $${TMPDIR:-/tmp}; fi) \
		../bin/fuzz_rag_save -jobs=2 -workers=2 -max_total_time=$(FUZZ_SAVE_SECONDS) \
		-artifact_prefix=$(abspath $(BUILD)-fuzz/fuzz-save)/ corpus $(CURDIR)/Tests/Fuzz/corpus/fuzz_rag_save
	@grep -h "^Done [0-9]* runs" $(BUILD)-fuzz/fuzz-save/fuzz-*.log || true

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-asan-core $(BUILD)-tsan-core $(BUILD)-fuzz
