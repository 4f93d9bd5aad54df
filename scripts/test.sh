#!/usr/bin/env bash
# Builds Zefra and runs every test. Usable on a fresh Debian 12 machine: it installs
# what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default

# The core and its unit suite built for Windows, run under Wine.
cmake --preset mingw-core
cmake --build --preset mingw-core
ctest --preset mingw-core

# The Windows backend and its suites (the contract suites over WinInet, CryptoAPI and
# the 936 table), run under Wine.
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
