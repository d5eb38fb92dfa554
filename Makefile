# Every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# A warning fails the build here exactly as it does in CI; a newer compiler that
# warns about more can build with WERROR=OFF.
WERROR ?= ON
CMAKE_FLAGS ?= -DNUREVO_WERROR=$(WERROR)

.PHONY: deps configure build run test test-layers test-unit test-e2e test-asan e2e bench fuzz install deb clean screenshots

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the program in the folder that holds the help file, so "?" finds it.
run: build
	cd $(CURDIR) && ./$(BUILD)/nurevo

# The test stages, one after the other, each with its own summary; all of them
# run, and `make test` fails when any of them did.
STAGES := test-layers test-unit test-e2e test-asan
test: build
	@failed=""; \
	for stage in $(STAGES); do \
	  echo; echo "======== $$stage"; \
	  if $(MAKE) --no-print-directory $$stage; then echo "======== $$stage: passed"; \
	  else echo "======== $$stage: FAILED"; failed="$$failed $$stage"; fi; \
	done; \
	echo; \
	if [ -n "$$failed" ]; then echo "make test: failed:$$failed"; exit 1; fi; \
	echo "make test: every stage passed"

# The include layers of src/.
test-layers:
	@./scripts/check-layers

# Unit and widget tests: everything that is not end-to-end.
test-unit: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE '^e2e$$'

# The real binary on private desktops.
test-e2e: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L '^e2e$$'

e2e: test-e2e

# The unit and widget tests again, built with AddressSanitizer and UBSan in a
# build of their own. Any report fails its test. Warnings are the main build's
# business: the instrumented code draws false ones. The limits are tripled for
# the slower code. Leaks are read with whole stacks (slower), so that the few
# kept on purpose (tests/support/lsan.supp) are told apart by where they come from.
ASAN_BUILD ?= $(BUILD)-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
export ASAN_OPTIONS ?= detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DNUREVO_WERROR=OFF -DNUREVO_TEST_TIMEOUT_SCALE=6 \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target nurevo_unit_tests
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE '^e2e$$'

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
	/usr/bin/python3 scripts/screenshots --build $(BUILD) --theme dark
	/usr/bin/python3 scripts/screenshots --build $(BUILD) --theme fusion-dark
	/usr/bin/python3 scripts/screenshots --build $(BUILD) --scale 1.25
	/usr/bin/python3 scripts/screenshots --build $(BUILD) --scale 1.5
	/usr/bin/python3 scripts/screenshots --build $(BUILD) --scale 2
	/usr/bin/python3 scripts/screenshots --build $(BUILD) --fonts noto

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX),)

# The Debian package of this build, nurevo_<version>_<arch>.deb in the build
# folder, checked by lintian (an error fails; the warnings left are explained in
# the README).
deb: build
	@rm -f $(BUILD)/nurevo_*.deb
	@cd $(BUILD) && cpack -G DEB
	@deb=$$(ls $(BUILD)/nurevo_*.deb) && echo "deb: $$deb" && dpkg-deb --field "$$deb" \
	  && lintian --fail-on error --info "$$deb"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
