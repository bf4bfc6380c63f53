#!/usr/bin/env bash
# Builds the plug-ins, the host and audio stand-ins and the command-line host, then
# renders a synthesised piece through each of the nine plug-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target vorlix-fx all > /dev/null
build/bin/vorlix-fx list
echo
build/bin/vorlix-fx demo "$@"
