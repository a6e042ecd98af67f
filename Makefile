# The two commands of the README, plus the benchmark and fuzzing runs.
JOBS ?= $(shell nproc)
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)

.PHONY: demo check bench fuzz

demo:
	scripts/install-deps
	scripts/demo

check:
	scripts/install-deps
	scripts/check

bench:
	scripts/install-deps
	scripts/bench

fuzz:
	scripts/install-deps
	scripts/fuzz
