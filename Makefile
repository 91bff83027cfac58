# The two everyday commands: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build configure deps test-deps clean

run: deps build
	@scripts/run-window $(BUILD)/jarclone

test: test-deps build
	@scripts/run-tests $(BUILD)

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps test

# Timings against Python's zipfile, Info-ZIP and the pure-compression limit, into bench/results.md.
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=

.PHONY: bench

bench:
	@scripts/install-deps bench
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@bench/run --build $(BENCH_BUILD) $(BENCH_FLAGS)

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Installing like any desktop program: `make install` honours PREFIX and DESTDIR,
# `make package` builds a Debian package in $(BUILD).
PREFIX ?= /usr/local

.PHONY: install package

install: deps build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: deps build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)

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
