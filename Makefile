# The two entry points of the README: `make run` and `make test`. Each installs the Debian
# dependencies, configures and builds before it runs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/vexalumo --help

test: build
	scripts/run-tests $(BUILD)

clean:
	rm -rf $(BUILD)
