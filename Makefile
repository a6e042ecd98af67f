# The two commands of the README, plus the packages, benchmark and fuzzing runs.
JOBS ?= $(shell nproc)
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)

.PHONY: demo check packages bench fuzz

demo:
	scripts/install-deps
	scripts/demo

check:
	scripts/install-deps
	scripts/check

packages:
	scripts/install-deps
	scripts/packages

bench:
	scripts/install-deps
	scripts/bench

fuzz:
	scripts/install-deps
	scripts/fuzz
