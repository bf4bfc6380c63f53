#!/usr/bin/env bash
# Builds and runs every test in each configuration of CMakePresets.json the machine
# can run: a normal build, then one under AddressSanitizer and UndefinedBehaviorSanitizer.
# The normal build is the one scripts/demo.sh makes, so after the demo only the
# tests are left to build. Then the nine modules are built as the host loads them
# (32-bit Windows DLLs in its C++ ABI) and their files checked.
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

# The checker is a program of the normal build.
test_windows_modules() {
  bash scripts/build.sh msvc-abi
  echo "== checking the modules of 'msvc-abi' as the host loads them"
  build/bin/pe_check build-msvc-abi/modules.txt
}

test_normal
test_sanitizers
test_windows_modules
