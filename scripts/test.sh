#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one with AddressSanitizer
# and UndefinedBehaviorSanitizer. Then builds the nine modules as the host loads them
# (32-bit Windows DLLs in its C++ ABI) and checks their files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLIX_WERROR=ON -DVORLIX_SANITIZE=ON \
  -DVORLIX_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Windows modules for the host (i686, Microsoft C++ ABI)"
cmake -S . -B build-msvc-abi -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-msvc-abi.cmake
cmake --build build-msvc-abi -j "$jobs"
build/bin/pe_check build-msvc-abi/modules.txt

