#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json, showing the build's progress:
#   bash scripts/build.sh PRESET [TARGET...]
# Every script builds through here, so a configuration is made once and shared.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
targets=()
(($#)) && targets=(--target "$@")
echo "== configuring '$preset'"
cmake --preset "$preset"
echo "== building '$preset' (${*:-everything})"
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
