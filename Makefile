# Every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DNUREVO_WERROR=$(if $(CI),ON,OFF)

.PHONY: deps configure build run test e2e bench fuzz install clean screenshots

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the program in the folder that holds the help file, so "?" finds it.
run: build
	cd $(CURDIR) && ./$(BUILD)/nurevo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

bench: build
	bash bench/run.sh $(BUILD)

# Each file reader under libFuzzer for FUZZ_SECONDS (60 by default), in its own clang build.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DNUREVO_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DNUREVO_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz

# Pictures of every window on a private X desktop, into docs/screens/.
screenshots: build
	/usr/bin/python3 scripts/screenshots --build $(BUILD)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	rm -rf $(BUILD)
