# The two commands of the README, plus the benchmark and fuzzing runs.
JOBS ?= $(shell nproc)
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)

.PHONY: demo check bench bench-arm fuzz

demo:
	scripts/install-deps
	scripts/demo

check:
	scripts/install-deps
	scripts/check

bench:
	scripts/install-deps
	scripts/bench

bench-arm:
	scripts/install-deps
	scripts/bench-arm

fuzz:
	scripts/install-deps
	scripts/fuzz
