# Thin wrapper around the CMake presets, for the commands in the README.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

# FUZZ_RUNS: inputs a target in fuzz-smoke, stopped after FUZZ_SMOKE_SECONDS for the
# slower targets (the ID set and the message bases); FUZZ_SECONDS: time a target in fuzz.
FUZZ_RUNS ?= 20000
FUZZ_SMOKE_SECONDS ?= 12
FUZZ_SECONDS ?= 600

.PHONY: all deps build-deps build programs test asan-test soak bench fuzz-build fuzz-smoke fuzz demo install package cross-test clean \
	windows windows-test windows-compare package-windows

all: build

# What the tests need (GoogleTest, Google Benchmark, strace, tmux, ...) besides the build.
deps:
	@scripts/ensure-deps.sh test

# What the programs alone need: a compiler, cmake, ncurses, the packaging tools.
build-deps:
	@scripts/ensure-deps.sh build

# The programs and their tests.
build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# The programs alone (BUILD_TESTING=OFF), in build/release: for install, package, demo.
programs: build-deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset default

# The 16-node soak alone, for VELDC_SOAK_SECONDS (ten minutes unless set); the test
# command runs it for 15 seconds.
soak: build
	VELDC_SOAK_SECONDS=$${VELDC_SOAK_SECONDS:-600} ctest --preset default -L soak --output-on-failure -V

asan-test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz-smoke: fuzz-build
	scripts/run-fuzz.sh build/fuzz "-runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_SMOKE_SECONDS)"

fuzz: fuzz-build
	scripts/run-fuzz.sh build/fuzz -max_total_time=$(FUZZ_SECONDS)

demo: programs
	demo/run-demo.sh build/release

# The programs (stripped), man pages and guides under $(PREFIX); DESTDIR is honoured.
install: programs
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix $(PREFIX) --strip

# The Debian package, in build/release/package/. ARCH=arm64 or ARCH=armhf: the one for
# a Raspberry Pi, cross-built in build/ARCH and written beside it.
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ARCH ?= $(NATIVE_ARCH)
ifneq ($(ARCH),$(NATIVE_ARCH))
package:
	scripts/cross-build.sh $(ARCH) package
else
package: programs
	cd build/release && cpack -G DEB
endif

# The Raspberry Pi builds' tests in the emulator (ARCH=arm64 or ARCH=armhf).
cross-test:
	scripts/cross-build.sh $(ARCH) test

# The Windows programs, cross-built with MinGW-w64 into build/windows/bin/, and their
# tests run under wine64.
windows:
	@scripts/ensure-windows-deps.sh
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

windows-test: windows
	ctest --preset windows
	@echo "Test files left to Linux (fork, ptys, strace, tmux, setenv, shell scripts):"
	@fold -s -w 88 build/windows/linux-only-tests.txt | sed 's/^/  /'
	@echo "Tests left to Linux by name: the windows test preset's exclude filter (docs/windows.md)."

# The Windows build's files against the Linux build's, byte for byte, under wine64.
windows-compare:
	scripts/windows-compare.sh

# The zip for Windows sysops, in build/windows/package/.
package-windows: windows
	scripts/package-windows.sh build/windows $$(sed -n 's/^project(veldchit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

clean:
	rm -rf build
