# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
# Extra cache settings, for example CMAKE_ARGS=-DZENTORA_WERROR=ON
CMAKE_ARGS ?=
# Extra ctest options, for example CTEST_ARGS=-V
CTEST_ARGS ?=

.PHONY: deps configure build run test bench fuzz clean deb

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program: the tests and the benchmarks are not built for it. The
# build gets a desktop entry in the user's data folder, for its name and icon.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target zentora_app
	./scripts/dev-desktop-entry.sh $(BUILD)
	./$(BUILD)/zentora

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	./bench/run.sh $(BUILD)

# Both fuzz targets, a minute each: the consistency of the store's changes,
# then its readers. FUZZ_SECONDS runs them longer.
FUZZ_SECONDS ?= 60
fuzz: deps
	./scripts/fuzz.sh $(FUZZ_SECONDS) fuzz_consistency
	./scripts/fuzz.sh $(FUZZ_SECONDS) fuzz_store

# A Debian package installing into /usr, from a build folder of its own.
deb: deps
	cmake -S . -B $(BUILD)-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	      -DZENTORA_BUILD_TESTS=OFF -DZENTORA_BUILD_BENCH=OFF
	cmake --build $(BUILD)-deb -j $(JOBS)
	cd $(BUILD)-deb && cpack -G DEB

clean:
	rm -rf $(BUILD)
