# Everything a developer or CI runs goes through these targets.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: setup configure build test test-asan test-tsan test-i386 test-windows windows format format-check bench \
	fuzz clean run screenshot

setup:
	scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The test builds keep line tables and function names, all that sanitizer reports and
# backtraces print, and no full debug information, which takes a tenth to a quarter of their
# compile time.
TEST_DEBUG_INFO = -g1

# Plain build and every test, then the core under ASan+UBSan, the threaded tests under TSan
# (only their programs are built there), the downloader's tests as a 32-bit Linux program, the
# Windows build's tests under Wine, and the formatting check. The benchmarks are left to `make
# bench`, which builds them in its own folder; leaving them out shortens the run, as do line
# tables instead of full debug information (above).
test: CMAKE_FLAGS += -DTORVANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(TEST_DEBUG_INFO) -DNDEBUG"
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan test-tsan test-i386 test-windows format-check

test-asan: setup
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTORVANE_WERROR=ON \
	  -DTORVANE_SANITIZE=address,undefined -DTORVANE_BUILD_APP=OFF -DTORVANE_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_DEBUG=$(TEST_DEBUG_INFO)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) -LE no_asan

test-tsan: setup
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR=ON \
	  -DTORVANE_SANITIZE=thread -DTORVANE_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(TEST_DEBUG_INFO) -DNDEBUG"
	cmake --build build-tsan -j $(JOBS) --target tsan_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L tsan

# The core and the downloader's tests as a 32-bit x86 Linux program, where pointers, `long`
# and size_t are 32 bits wide, run through the user-mode emulator that scripts/setup unpacks
# into .tools/ (the kernel need not start 32-bit programs). Light optimisation and no debug
# information: nobody debugs this folder. Tests labelled no_i386 need what the emulator lacks.
test-i386: setup
	cmake -S . -B build-i386 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-i386.cmake -DTORVANE_CORE_ONLY=ON \
	  -DTORVANE_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG"
	cmake --build build-i386 -j $(JOBS)
	ctest --test-dir build-i386 --output-on-failure -j $(JOBS) -LE no_i386

# The core's and the CLI's tests as Windows programs under Wine (code page 936), then
# torvane-cli.exe against the Linux torvane-cli on the demo courses. Needs the plain build.
test-windows: windows
	JOBS=$(JOBS) scripts/test-windows $(BUILD)

# The 32-bit Windows programs, cross-compiled, packed with a README as
# dist/torvane-<version>-windows-x86.zip.
WINDOWS_PROGRAMS = app/win32/torvane.exe cli/torvane-cli.exe
windows: setup
	cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake $(CMAKE_FLAGS)
	cmake --build build-win -j $(JOBS) --target $(notdir $(basename $(WINDOWS_PROGRAMS)))
	scripts/pack-windows build-win dist $(addprefix build-win/,$(WINDOWS_PROGRAMS))

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format -i

format-check:
	git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

bench: setup
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_BUILD_APP=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/run-benchmarks build-bench
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/bench-app-downloads

fuzz: setup
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DTORVANE_FUZZ=ON -DTORVANE_BUILD_APP=OFF \
	  -DTORVANE_BUILD_BENCH=OFF -DTORVANE_SANITIZE=address,undefined
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/run-fuzzers build-fuzz $${FUZZ_SECONDS:-60}

clean:
	rm -rf build build-asan build-tsan build-i386 build-bench build-bench-app build-fuzz build-win build-win64 build-win64-release dist

# Builds, starts the demo platform on 127.0.0.1:18080 and opens the window.
run:
	scripts/run

# Redraws docs/screenshot.png (the window with a resolved demo course),
# docs/screenshot-download.png (its download page, the course half downloaded) and
# docs/screenshot-account.png (its account page, signed in).
screenshot:
	scripts/screenshot
