# The two commands of the README, plus bench. Every target installs what is
# missing first.
JOBS        ?= $(shell nproc)
TEST_DIR    ?= build/test
DEMO_DIR    ?= build/demo
BENCH_DIR   ?= build/bench
FUZZ_DIR    ?= build/fuzz

.PHONY: all deps build test demo bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(DEMO_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(DEMO_DIR) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBR_SANITIZE=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
		ctest --output-on-failure -j $(JOBS) --timeout 600

demo: build
	cmake --build $(DEMO_DIR) -j $(JOBS) --target demo_install
	bash devtools/run-demo.sh $(DEMO_DIR)

bench: deps
	@bash scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBR_BENCH=ON >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash bench/run-all.sh $(BENCH_DIR)

# Every parser's fuzz target under libFuzzer, FUZZ_SECONDS (default 60) each.
fuzz: deps
	bash fuzz/run-fuzz.sh $(FUZZ_DIR)

clean:
	rm -rf build
