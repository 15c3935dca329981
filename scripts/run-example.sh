#!/usr/bin/env bash
# Installs what is missing, builds the programs (release configuration) and runs the main
# program on the example input in examples/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cd "$root/examples"
exec "$build/${1:-jastrow}"
