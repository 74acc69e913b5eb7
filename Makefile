# Thin wrapper around the CMake presets, for the commands in the README.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test asan-test bench demo clean

all: build

deps:
	@scripts/ensure-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default

asan-test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

demo: build
	demo/run-demo.sh build/default

clean:
	rm -rf build
