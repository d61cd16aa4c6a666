# Entry points for people and CI. Each target first installs the Debian
# packages the build needs, then configures and builds with CMake.
#   make test            build both host versions and run every test
#   make test-sanitize   the same under AddressSanitizer and UBSan
#   make run             build in Release and run lstore on examples/
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-sanitize
RUN_BUILD ?= build-release
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
DEB_PACKAGES := cmake g++ make ninja-build libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev

.PHONY: deps test test-sanitize build run bench clean

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  $$sudo apt-get update && $$sudo apt-get install -y $$missing; \
	fi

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

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(RUN_BUILD)
