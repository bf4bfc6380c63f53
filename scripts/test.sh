#!/usr/bin/env bash
# Builds and runs every test in each configuration of CMakePresets.json the machine
# can run: a normal build, then one under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets (clang's libFuzzer), each for a short fixed number of runs.
# The normal build is the one scripts/demo.sh makes, so after the demo only the
# tests are left to build. Then the nine modules are built as the host loads them
# (32-bit Windows DLLs in its C++ ABI) and their files checked, and the plug-in and
# frame tests run as 64-bit Windows programs under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Builds a preset and runs its tests (the test preset carries the environment).
build_and_test() {
  bash scripts/build.sh "$1"
  echo "== testing '$1'"
  ctest --preset "$1" -j "$(nproc)"
}

test_normal() { build_and_test normal; }
test_sanitizers() { build_and_test asan; }
# Each fuzz target for a short, fixed number of runs from its seeds (scripts/fuzz.sh runs them for longer).
test_fuzz_targets() { build_and_test fuzz; }

# The checker is a program of the normal build.
test_windows_modules() {
  bash scripts/build.sh msvc-abi
  echo "== checking the modules of 'msvc-abi' as the host loads them"
  build/bin/pe_check build-msvc-abi/modules.txt
}

# Wine's first start sets up the build's own prefix, which takes half a minute; the
# test programs then start in seconds. What cannot run there is listed with why.
test_windows_programs() {
  build_and_test mingw64
  echo "Skipped under wine64, with the reasons:"
  grep -h -A1 ': Skipped$' build-mingw64/Testing/Temporary/LastTest.log | grep -v -e ': Skipped$' -e '^--$' |
    sort | uniq -c || true
}

test_normal
test_sanitizers
test_fuzz_targets
test_windows_modules
test_windows_programs
