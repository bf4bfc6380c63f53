#!/usr/bin/env bash
# Builds the plug-ins, the host and audio stand-ins and the command-line host, then
# renders a synthesised piece through each of the nine plug-ins. The tests are left
# for scripts/test.sh, which builds them in the same configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh normal vorlix-fx
build/bin/vorlix-fx list
echo
build/bin/vorlix-fx demo "$@"
