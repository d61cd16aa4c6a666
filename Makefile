# Entry points for people and CI. Each target first installs the Debian
# packages the build needs, then configures and builds with CMake.
#   make test            build both host versions and run every test
#   make test-sanitize   the same under AddressSanitizer and UBSan
#   make test-thread     the same under ThreadSanitizer (every job that runs
#                        on helper threads: load, save, search, measuring, ...)
#   make test-clang      build with clang instead of GCC and run every test
#   make run             build in Release and run lstore on examples/
#   make install PREFIX=DIR   build in Release and install into DIR
#                        (lstore, the packages, the libraries and headers,
#                        man page, completion, pkg-config and CMake files)
#   make bench           build in Release and run the benchmarks (bench/)
#   make fuzz            build the fuzz targets with clang and libFuzzer and run
#                        each for FUZZ_SECONDS (default 60)
#   make fuzz-smoke      the same for a few seconds a target (run by CI)
#   make format          reformat every C++ source with the project's .clang-format
#   make check-format    fail when a source differs from it (run by CI)
#   make check-layers    fail on an include that breaks the layering (run by CI)
#   make check-tidy      fail on a name against the project's style (.clang-tidy;
#                        run by CI)
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
CLANG_BUILD ?= build-clang
RUN_BUILD ?= build-release
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
DEB_PACKAGES := cmake g++ make ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libxxhash-dev \
  libcli11-dev libedit-dev libncurses-dev tmux python3

# Installs those of the Debian packages $(1) that are missing (with sudo when
# not root), after one package-list update.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  $$sudo apt-get update && $$sudo apt-get install -y $$missing; \
	fi
endef

.PHONY: deps test test-sanitize test-thread test-clang clang-deps fuzz-smoke build run release install bench clean fuzz fuzz-deps format check-format check-layers check-tidy check-deps

deps:
	$(call install_missing,$(DEB_PACKAGES))

build: deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DLST_SANITIZE=ON -DLST_BUILD_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) -j $(JOBS) --output-on-failure --timeout 900

# The whole suite under ThreadSanitizer: it holds the tests that take every
# parallel path on a small grid, and those of lstore, whose programs are
# built with it too. A report fails the test that met it.
test-thread: deps
	cmake -S . -B $(THREAD_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLST_SANITIZE_THREAD=ON -DLST_BUILD_BENCH=OFF
	cmake --build $(THREAD_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(THREAD_BUILD) -j $(JOBS) --output-on-failure --timeout 900

# The whole suite built by clang, with the same warnings as errors: what one
# compiler lets through, the other may not.
CLANG_DEB_PACKAGES := clang
clang-deps:
	$(call install_missing,$(CLANG_DEB_PACKAGES))

test-clang: deps clang-deps
	cmake -S . -B $(CLANG_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLST_BUILD_BENCH=OFF
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) -j $(JOBS) --output-on-failure --timeout 600

# Fuzzing: its own configure with clang, every layer instrumented for
# libFuzzer and the sanitizers, only the fuzz programs built. Each target runs
# FUZZ_SECONDS with the saved corpus fuzz/corpus/<target> (and the saved
# findings fuzz/regressions/<target>) as seeds; new inputs go to
# $(FUZZ_BUILD)/corpus/<target>, crash inputs to $(FUZZ_BUILD)/findings/<target>.
# FUZZ_ARGS adds libFuzzer options (e.g. FUZZ_ARGS="-fork=4"). Inputs are at
# most FUZZ_MAX_LEN bytes (longer seeds, such as the depth-limit filters, are
# cut when fuzzing; the replay tests run them whole).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= filter form linestore_form grid_file clipboard package_files sniff
FUZZ_VERSION ?= 4
FUZZ_ARGS ?=
FUZZ_MAX_LEN ?= 4096
FUZZ_DEB_PACKAGES := cmake make ninja-build clang libclang-rt-14-dev libxxhash-dev
FUZZ_CXXFLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

fuzz-deps:
	$(call install_missing,$(FUZZ_DEB_PACKAGES))

fuzz: fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$(FUZZ_CXXFLAGS)" \
	  -DLST_FUZZ=ON -DLST_BUILD_TESTS=OFF -DLST_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j $(JOBS)
	@# Absolute paths: a target may change its working folder.
	@status=0; src=$(CURDIR); out=$(abspath $(FUZZ_BUILD)); for t in $(FUZZ_TARGETS); do \
	  mkdir -p $$out/corpus/$$t $$out/findings/$$t; \
	  seeds="$$src/fuzz/corpus/$$t"; \
	  [ -d $$src/fuzz/regressions/$$t ] && seeds="$$seeds $$src/fuzz/regressions/$$t"; \
	  dict=""; [ -f $$src/fuzz/$$t.dict ] && dict="-dict=$$src/fuzz/$$t.dict"; \
	  echo "== fuzz $$t for $(FUZZ_SECONDS) s"; \
	  $$out/fuzz/fuzz_$${t}_v$(FUZZ_VERSION) -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) \
	    -artifact_prefix=$$out/findings/$$t/ $$dict $(FUZZ_ARGS) \
	    $$out/corpus/$$t $$seeds || status=1; \
	done; exit $$status

# The fuzz targets for a few seconds each over their saved inputs, as CI
# runs them: a target that stops building, or that crashes at once, fails.
FUZZ_SMOKE_SECONDS ?= 5
fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

# The main job on the bundled example: the table, then the records in Oslo.
# Everything an install needs is built, so `cmake --install build-release`
# works after it.
run: release
	$(RUN_BUILD)/bin/lstore show examples/staff.txt --format table
	@echo
	$(RUN_BUILD)/bin/lstore show examples/staff.txt --format table --filter "City = 'Oslo'"

release: deps
	cmake -S . -B $(RUN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DLST_BUILD_TESTS=OFF -DLST_BUILD_BENCH=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS)

# PREFIX is where the tree goes (bin/, lib/, include/, share/).
install: release
	@[ -n "$(PREFIX)" ] || { echo "make install wants PREFIX=DIR"; exit 2; }
	cmake --install $(RUN_BUILD) --prefix "$(PREFIX)"

# Benchmarks, in Release: every micro-benchmark at 10^4, 10^5 and 10^6
# records, then bench/compare.sh (lstore beside the peers that are installed;
# COMPARE_ARGS="--install" installs them first, see bench/compare.sh --help).
COMPARE_ARGS ?=
bench: deps
	cmake -S . -B $(RUN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DLST_BUILD_TESTS=OFF -DLST_BUILD_BENCH=ON
	cmake --build $(RUN_BUILD) -j $(JOBS)
	for b in bench_grid bench_grid_ops bench_dataset bench_wide bench_browse bench_text_out bench_analysis; do $(RUN_BUILD)/bench/$$b || exit 1; done
	bench/compare.sh --build $(RUN_BUILD) $(COMPARE_ARGS)

# Checks of the sources themselves: their format (.clang-format), and
# their includes against the layering.
CHECK_DEB_PACKAGES := clang-format clang-tidy git python3
check-deps:
	$(call install_missing,$(CHECK_DEB_PACKAGES))

format: check-deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

check-format: check-deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# No source includes a header of a higher layer or another layer's internal/ one.
check-layers: check-deps
	.ci/check-layers

# The names of the library's layers and of lstore against .clang-tidy
# (identifier naming only), with the compile commands of $(BUILD); about
# 40 s on 4 cores. The tests keep their case tables' lower-case columns and
# are not checked.
TIDY_DIRS := host grid filter dataset analysis sniff package tools
check-tidy: deps check-deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	set -o pipefail; git ls-files -z $(foreach d,$(TIDY_DIRS),'$(d)/*.cpp') | \
	  xargs -0 -P $(JOBS) -n 8 clang-tidy -p $(BUILD) --quiet --extra-arg=-Wno-unknown-warning-option \
	  2>&1 | sed '/^[0-9]* warnings\{0,1\} generated\.$$/d'

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(THREAD_BUILD) $(CLANG_BUILD) $(RUN_BUILD)
