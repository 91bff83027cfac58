# The two everyday commands: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The build tree's own makes run under this one; their directory lines are noise.
MAKEFLAGS += --no-print-directory

.PHONY: run test build configure deps test-deps clean windows windows-check

# The window program and what it links, nothing else; a build tree configured
# here for the first time leaves the tests out, so GoogleTest need not be there.
run: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target jarclone
	@scripts/run-window $(BUILD)/jarclone

test: test-deps
	@cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@JOBS=$(JOBS) scripts/run-tests $(BUILD)

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps test

configure:
	@cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) $(CMAKE_FLAGS) >/dev/null

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS)

# Timings against Python's zipfile, Info-ZIP, the pure-compression limit and the disk floor, into
# $(BENCH_BUILD)/results.md; `make bench UPDATE=1` writes bench/results.md instead.
# BENCH_FLAGS goes to bench/run as it is, e.g. "--inputs small --before DIR" to time
# an earlier build's jarclone-cli in DIR beside this one in the same run.
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=
UPDATE ?=

.PHONY: bench

bench:
	@scripts/install-deps bench
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target all jarclone-limit jarclone-disk-floor
	@bench/run --build $(BENCH_BUILD) $(if $(filter 1,$(UPDATE)),--results bench/results.md) $(BENCH_FLAGS)

# Installing like any desktop program: `make install` copies what `make build` built
# and honours PREFIX and DESTDIR; `make uninstall` removes what the last install from
# $(BUILD) put in place; `make package` builds a Debian package in $(BUILD).
PREFIX ?= /usr/local

.PHONY: install uninstall package

# Both reach the script through its environment, never through a shell's
# quotes, so that any character of theirs stays as it is.
install: export DESTDIR := $(DESTDIR)
install: export PREFIX := $(PREFIX)
install:
	@scripts/install-built $(BUILD) "$$PREFIX"

uninstall:
	@scripts/uninstall-built $(BUILD)

package: deps build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WINDOWS_BUILD) $(FLTK13_BUILD) $(WEB_BUILD)

# Reliability checks: the tests under the sanitizers, and the archive reader fuzzed.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60

.PHONY: sanitize fuzz

sanitize: test-deps
	@JOBS=$(JOBS) scripts/run-sanitizers $(ASAN_BUILD) $(TSAN_BUILD) $(CMAKE_FLAGS)

fuzz:
	@scripts/install-deps fuzz
	@JOBS=$(JOBS) scripts/run-fuzz $(FUZZ_BUILD) $(SECONDS)

# Windows: both programs cross-built with MinGW-w64 into $(WINDOWS_BUILD), packed
# as a zip and an installer; windows-check tests them under wine and builds the
# window against Debian's FLTK 1.3 on Linux too. The vendored release sources are taken
# from ../shared/vendor when it is there, else downloaded.
WINDOWS_BUILD ?= build-windows
FLTK13_BUILD ?= build-fltk13
VENDOR_DIR ?= $(wildcard ../shared/vendor)
WINDOWS_FLAGS = -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	$(if $(VENDOR_DIR),-DJARCLONE_VENDOR_DIR=$(abspath $(VENDOR_DIR)))

windows:
	@scripts/install-deps windows
	@cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows_packages

windows-check: windows
	@JOBS=$(JOBS) scripts/windows-check $(WINDOWS_BUILD) $(FLTK13_BUILD) $(CMAKE_FLAGS)

# `make run` and `make test` on a newly bootstrapped Debian 12 from a clone of HEAD.
.PHONY: fresh-check

fresh-check:
	@scripts/install-deps fresh-check
	@scripts/fresh-check

# The phone's page: $(WEB_BUILD)/jarclone.html, one file that works offline,
# built with emscripten from the release archives in ../shared/vendor (or
# VENDOR_DIR). web-check also runs the ZIP and MIDlet tests in WebAssembly
# under node and drives the page in headless Chromium beside jarclone-cli.
WEB_BUILD ?= $(BUILD)/web

.PHONY: web web-check

web:
	@scripts/install-deps web
	@JOBS=$(JOBS) scripts/web-build $(WEB_BUILD) "$(VENDOR_DIR)"

web-check:
	@scripts/install-deps web-check
	@JOBS=$(JOBS) scripts/web-build $(WEB_BUILD) "$(VENDOR_DIR)" tests
	@JOBS=$(JOBS) scripts/web-check $(WEB_BUILD) $(BUILD) $(CMAKE_FLAGS)
