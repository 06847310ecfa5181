# Entry commands: make test (install what is missing, build, run every test), make bench.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-sanitized bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The engine's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, which catch
# reads of freed or foreign memory that a plain run lets pass.
test-sanitized: deps
	cmake -S . -B $(BUILD_DIR)-sanitized -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZENITHARA_SANITIZE=ON -DZENITHARA_BENCH=OFF
	cmake --build $(BUILD_DIR)-sanitized -j $(JOBS) --target test_CSkyClasses
	$(BUILD_DIR)-sanitized/tests/CSkyClasses/test_CSkyClasses --gtest_brief=1

bench: build
	@set -e; for b in $$(find $(BUILD_DIR)/bench -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort); do \
	  echo "== $$b"; $$b --benchmark_counters_tabular=true; done

clean:
	rm -rf $(BUILD_DIR)
