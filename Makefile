# The two entry points of the README: `make run` and `make test`. Each installs the Debian
# dependencies, configures and builds before it runs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-asan clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/vexalumo status

test: build
	scripts/run-tests $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in their own build folder.
test-asan: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DVEXA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-asan -j $(JOBS)
	scripts/run-tests $(BUILD)-asan

clean:
	rm -rf $(BUILD) $(BUILD)-asan
