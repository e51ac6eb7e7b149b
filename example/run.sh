#!/usr/bin/env bash
# Builds spectal and runs it on the DOSCAR in this directory, by default
# for the total DOS, which it writes to example/iDOS:
#
#   example/run.sh [mode and arguments, default -t]
#
# A plain build from source, without the tests, in build/example. Installs
# g++, cmake and ninja-build first when they are missing and it runs as
# root with apt-get; otherwise prints the command that installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source misc/packages.sh

require g++ cmake ninja-build
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/example --target spectal
(($#)) || set -- -t
cd example
exec ../build/example/splitter/spectal "$@"
