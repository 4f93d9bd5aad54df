#!/usr/bin/env bash
# Builds Zefra and runs every test. Usable on a fresh Debian 12 machine: it installs
# what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
