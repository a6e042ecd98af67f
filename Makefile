# The two commands of the README, plus the packages, the benchmark and fuzzing
# runs and the API reference.
JOBS ?= $(shell nproc)
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)

.PHONY: demo check packages bench bench-arm fuzz docs

demo:
	scripts/install-deps
	scripts/demo

check:
	scripts/install-deps
	scripts/check $(CHECK_FLAGS)

packages:
	scripts/install-deps
	scripts/packages

bench:
	scripts/install-deps
	scripts/bench

bench-arm:
	scripts/install-deps
	scripts/bench-arm

fuzz:
	scripts/install-deps
	scripts/fuzz

# HTML in build/docs/docs/html; installed under share/doc/vandrel/html.
docs:
	scripts/install-deps
	scripts/docs
