# A thin front of the CMake presets. `make test PRESET=asan` runs the tests in another configuration.

PRESET ?= release
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: demo build test bench fuzz lint format clean

build:
	@scripts/install-packages $(PRESET)
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --parallel $(JOBS)

test: build
	ctest --preset $(PRESET) --parallel $(JOBS)

# Builds the library and runs the Java example. IMAGES="a.png b.jpg" reads the codes of your own pictures and scores
# them instead.
DEMO_BUILD := build/release
demo:
	@scripts/install-packages demo
	cmake --preset release
	cmake --build --preset release --parallel $(JOBS) --target kelm_demo
	java -Djava.awt.headless=true -Djava.library.path=$(DEMO_BUILD) \
	    -cp $(DEMO_BUILD)/kelm.jar:$(DEMO_BUILD)/examples/kelm-demo.jar \
	    KelmDemo -classifier examples/java/classifier.txt -out build/demo $(IMAGES)

# Times the paths that applications call, in the release build.
bench:
	$(MAKE) build PRESET=release
	build/release/benchmarks/kelm_benchmarks $(BENCH_ARGS)

# Runs every fuzz target for FUZZ_SECONDS, or only those named in FUZZ_TARGETS.
fuzz:
	$(MAKE) build PRESET=fuzz
	scripts/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

lint:
	@scripts/install-packages lint
	scripts/format --check
	scripts/check-layers

format:
	@scripts/install-packages lint
	scripts/format

clean:
	rm -rf build
