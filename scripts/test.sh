#!/usr/bin/env bash
# Builds and runs every test in each configuration of CMakePresets.json the machine
# can run: a normal build, then one under AddressSanitizer and UndefinedBehaviorSanitizer.
# The normal build is the one scripts/demo.sh makes, so after the demo only the
# tests are left to build.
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

test_normal
test_sanitizers
