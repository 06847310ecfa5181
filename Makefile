# Entry commands: make run (build what is missing, including the sky data, and start the
# program), make test (install what is missing, build, run every test), make bench, make data
# (the bundle's SkyData, SkyImages and sound folders in the build tree, from open data).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

PREFIX ?= $(HOME)/.local

.PHONY: deps configure build data run install test test-sanitized sanitized-targets sanitized-all test-threads test-tsan-telescope fuzz-long bench format format-check clean

deps:
	scripts/install-deps

# Further cache settings for the build folder's first configuration, e.g.
# CONFIGURE_ARGS=-DZENITHARA_LINE_TABLES_ONLY=ON (as CI builds).
CONFIGURE_ARGS ?=
# DEPS_INSTALLED=1 (as CI sets after its own make deps) leaves out the second check, and
# CONFIGURED=1 (as CI sets after its build) the second configuration of an unchanged tree.
configure: $(if $(DEPS_INSTALLED),,deps)
	$(if $(CONFIGURED),,cmake -S . -B $(BUILD_DIR) -G Ninja $(CONFIGURE_ARGS))

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

data: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target skydata ephemerisdata starmatchdata sounddata

# Builds the program and the sky data and starts it. Without a display it writes one frame of
# the chart as a PNG and prints its path.
run: data
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zenithara
	$(BUILD_DIR)/zenithara $(ARGS)

# Installs the program, the widget, their data, the desktop entries, the document types, the icons,
# the AppStream description and the manual page under PREFIX (default ~/.local; sudo make install
# PREFIX=/usr/local for every user), refreshes the desktop's caches of them, and puts the widget's
# autostart entry into the user's autostart folder, off until switched on in the session settings.
# What the install takes: the programs, the sky data, the event maps and the desktop's files.
INSTALL_TARGETS = zenithara zenithara-widget desktop_files eventmaps
install: data
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(INSTALL_TARGETS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --component program
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --component desktop
	-command -v update-mime-database >/dev/null && update-mime-database $(PREFIX)/share/mime
	-command -v update-desktop-database >/dev/null && update-desktop-database $(PREFIX)/share/applications
	autostart=$${XDG_CONFIG_HOME:-$(HOME)/.config}/autostart; test -e $$autostart/zenithara-widget.desktop || \
	  install -D -m 644 $(PREFIX)/share/zenithara/autostart/zenithara-widget.desktop $$autostart/zenithara-widget.desktop

.PHONY: package docs
# The Debian package of the same files (build/zenithara_<version>_amd64.deb), its dependencies
# taken from the libraries the programs load.
package: data
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(INSTALL_TARGETS)
	cd $(BUILD_DIR) && cpack -G DEB

# The documentation's pictures (docs/images), scaled down from those the last test run wrote
# (make test, or the test programs named in docs/pictures.txt).
docs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target scale_picture
	tools/pictures/docs-pictures $(BUILD_DIR) docs

# The tests' temporary files go into a folder of the build tree that is removed when the run ends,
# so that nothing of them remains in the system's temporary folders; so does the home folder of the
# test programs that CTest gives none of their own, instead of the settings of the user who runs them. The fuzz tests and the shards
# of the engine's sanitized tests (Sanitized.engine-N) run the programs of the sanitized build
# folder, built here when make test-sanitized has not built them (with clang only).
TEST_TMP = $(CURDIR)/$(BUILD_DIR)/test-tmp
# CTest runs twice as many tests at once as there are cores: most of them spend much of their time
# waiting on an object server, a peer, a display server or a child process. The tests that keep a
# core busy throughout ask for two of CTest's processors (PROCESSORS), so that they do not crowd
# each other.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The object server's clusters of the tests are copies of one made there once (scripts/cloud-server).
# The run ends with the count and the names of the tests that skipped (CTest's list of the tests
# that did not run, from its log): with ZENITHARA_REQUIRE_PEERS set (as CI sets it) none may.
CLOUD_TEMPLATE = $(CURDIR)/$(BUILD_DIR)/cloud-template
SANITIZED_DIR = $(CURDIR)/$(BUILD_DIR)-sanitized
SANITIZED_BUILD = tests/sanitized-build $(CURDIR) $(SANITIZED_DIR) $(CURDIR)/$(BUILD_DIR) $(JOBS)
test: build
	if command -v clang++ >/dev/null; then $(SANITIZED_BUILD) test_CSkyClasses fuzz_targets; fi
	rm -rf $(TEST_TMP) && mkdir -p $(TEST_TMP)
	cd $(BUILD_DIR) && TMPDIR=$(TEST_TMP) TEST_TMPDIR=$(TEST_TMP) ZENITHARA_CLOUD_TEMPLATE=$(CLOUD_TEMPLATE) \
	  ZENITHARA_HOME=$(TEST_TMP)/home ctest --output-on-failure -j $(TEST_JOBS) --output-log Testing/test-run.log; \
	  status=$$?; rm -rf $(TEST_TMP); \
	  echo "Skipped tests: $$(grep -c ' (Skipped)$$' Testing/test-run.log)"; grep ' (Skipped)$$' Testing/test-run.log; \
	  exit $$status

# Every test program once more under AddressSanitizer and UndefinedBehaviorSanitizer, which catch
# reads of freed or foreign memory and undefined behaviour that a plain run lets pass: the whole
# sanitized folder is built (tests/sanitized-build: clang, the libraries compiled once for the test
# programs, the program and the fuzz targets), then CTest runs its tests as make test runs the
# plain ones, leaving out the fuzz runs and the engine's shards (labels fuzz and sanitized), which
# make test runs from that folder. Reports of leaks and errors inside the system libraries are
# suppressed by name, each with its reason, in tests/sanitizer-suppressions/. Resident-memory
# bounds are checked in plain builds only (tests/support/PeakMemory.h).
SANITIZED_TMP = $(TEST_TMP)-sanitized
# intercept_tls_get_addr=0: clang 14's runtime takes some blocks of dynamic thread-local storage for
# those of glibc before 2.25 (by their address modulo 4096) and reads a length from before them,
# which ends the leak check in a crash of its tracer (the chart's planet tests); without the
# interceptor those blocks are scanned as the heap blocks they are.
SANITIZER_OPTIONS = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer-suppressions/leaks.txt:print_suppressions=0 \
	ASAN_OPTIONS=intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-sanitized: build
	nice -n 10 $(SANITIZED_BUILD) all
	rm -rf $(SANITIZED_TMP) && mkdir -p $(SANITIZED_TMP)
	cd $(SANITIZED_DIR) && TMPDIR=$(SANITIZED_TMP) TEST_TMPDIR=$(SANITIZED_TMP) ZENITHARA_CLOUD_TEMPLATE=$(CLOUD_TEMPLATE) \
	  ZENITHARA_HOME=$(SANITIZED_TMP)/home $(SANITIZER_OPTIONS) ctest --output-on-failure -j $(TEST_JOBS) -LE '^(fuzz|sanitized)$$' \
	  --output-log Testing/test-run.log; \
	  status=$$?; rm -rf $(SANITIZED_TMP); exit $$status

sanitized-targets: configure
	nice -n 10 $(SANITIZED_BUILD) test_CSkyClasses fuzz_targets

# The whole sanitized folder, without running it (CI builds it beside the plain build).
sanitized-all: configure
	nice -n 10 $(SANITIZED_BUILD) all

# The planet-map decoder's hand-over, event searches on another thread while the chart draws,
# and the smart telescope's client (its socket thread filling the status cache while the caller
# reads) under ThreadSanitizer, in a build folder of its own.
test-threads: deps
	cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZENITHARA_THREAD_SANITIZE=ON -DZENITHARA_BENCH=OFF
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target test_PlanetTextureLoader test_ObserverThreads test_Halcyon \
	  test_SearchThreads test_AppImaging
	$(BUILD_DIR)-tsan/tests/CSkyClasses/chart/loader/test_PlanetTextureLoader --gtest_brief=1
	$(BUILD_DIR)-tsan/tests/CSkyClasses/chart/threads/test_ObserverThreads --gtest_brief=1
	$(BUILD_DIR)-tsan/tests/CSkyClasses/search/threads/test_SearchThreads --gtest_brief=1
	$(BUILD_DIR)-tsan/tests/CSkyClasses/telescope/halcyon/test_Halcyon --gtest_brief=1
	# The phone dock's capture, solve and motion updates (camera thread, capture and session
	# queues, main loop) on the synthetic camera.
	mkdir -p $(BUILD_DIR)-tsan/test-home/app-imaging
	ZENITHARA_HOME=$(CURDIR)/$(BUILD_DIR)-tsan/test-home/app-imaging \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan-suppressions.txt exitcode=66" \
	  $(BUILD_DIR)-tsan/tests/app/imaging/test_AppImaging --gtest_brief=1 --gtest_filter='Cradlo*:-CradloVideo*'

# The telescope session (its connect and poll work on the link queue, delivered on the main loop)
# under ThreadSanitizer, against the scripted mount and the INDI simulator, in the same build
# folder as test-threads; it builds only what the session tests need. Any report fails the run;
# tests/tsan-suppressions.txt names only races wholly inside the system libraries, which are not
# built with the sanitizer.
test-tsan-telescope: deps
	cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZENITHARA_THREAD_SANITIZE=ON -DZENITHARA_BENCH=OFF
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target test_AppTelescope
	ZENITHARA_HOME=$(CURDIR)/$(BUILD_DIR)-tsan/test-home/app-telescope \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan-suppressions.txt exitcode=66" \
	  $(BUILD_DIR)-tsan/tests/app/telescope/test_AppTelescope --gtest_brief=1

# Every fuzz target of tests/fuzz for FUZZ_SECONDS each (not part of CI, whose test run gives each
# a few seconds: ZENITHARA_FUZZ_TEST_SECONDS), one after the other; the first finding stops the
# run with the input that shows it.
FUZZ_SECONDS ?= 300
FUZZ_TARGETS = catalogue replies texts satellites designations image ephemeris model indexes lists mount-replies \
	cloud-replies smart-telescope star-lists settings-documents calendar-feed page-sanitiser live-query map-tile \
	widget-document
fuzz-long: configure
	$(SANITIZED_BUILD) fuzz_targets
	@set -e; for t in $(FUZZ_TARGETS); do echo "== fuzz $$t ($(FUZZ_SECONDS) s)"; \
	  FUZZ_BUILD_DIR=$(SANITIZED_DIR) tests/fuzz/run-fuzzer $(CURDIR) $(CURDIR)/$(BUILD_DIR)/fuzz-long/$$t $$t \
	  $(FUZZ_SECONDS); done

# Every benchmark program, then the comparisons with the peers (bench/peers), whose ratio table
# comes last.
bench: build
	@set -e; for b in $$(find $(BUILD_DIR)/bench -maxdepth 4 -type f -name 'bench_*' ! -name bench_Peers -perm -u+x | sort); do \
	  echo "== $$b"; $$b --benchmark_counters_tabular=true; done
	bench/peers/compare.py $(BUILD_DIR)

# Formats the C and C++ sources in place with .clang-format (format), or fails on the first file
# that is not formatted (format-check, which CI runs). The generated tables (*Table.cpp,
# *Tables.cpp) stay as their tools write them.
FORMAT_FOLDERS = CSkyClasses platform app GlimmeraApi ZenitharaWidget tools tests bench
FORMAT_SOURCES = find $(wildcard $(FORMAT_FOLDERS)) \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) \
	  ! -name '*Table.cpp' ! -name '*Tables.cpp' -print0
format:
	$(FORMAT_SOURCES) | xargs -0 -r clang-format -i

# Angle constants (pi, degree, hour and arcsecond factors) come from SkyConstants.h alone.
format-check:
	$(FORMAT_SOURCES) | xargs -0 -r -P $(JOBS) -n 64 clang-format --dry-run -Werror
	tools/check-angle-constants

clean:
	rm -rf $(BUILD_DIR)
