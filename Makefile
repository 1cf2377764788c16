# A thin front of the CMake presets. `make test PRESET=asan` runs the tests in another configuration.

PRESET ?= release
JOBS ?= $(shell nproc)

.PHONY: build test lint format clean

build:
	@scripts/install-packages $(PRESET)
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --parallel $(JOBS)

test: build
	ctest --preset $(PRESET) --parallel $(JOBS)

lint:
	@scripts/install-packages lint
	scripts/format --check
	scripts/check-layers

format:
	@scripts/install-packages lint
	scripts/format

clean:
	rm -rf build
