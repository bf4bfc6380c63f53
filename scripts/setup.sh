#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, if missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config binutils libgtest-dev libbenchmark-dev libsndfile1-dev
  # The Windows builds: clang and LLVM's linker and tools for the modules in the host's
  # ABI, MinGW-w64 for the Windows test programs (and its headers for both), GoogleTest's
  # sources to build it for them, wine64 to run them.
  clang lld llvm g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine64
  # clang's sanitizer and libFuzzer runtimes, for the fuzz targets.
  libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
