#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (index checks on) and runs the
# whole test suite through CTest.
#
#   scripts/run-tests.sh           the Debug build (build/test)
#   scripts/run-tests.sh Release   the Release build (build/release-test), whose programs
#                                  are linked as they are shipped: statically, with the
#                                  BLAS set up on the first product and the unwind tables
#                                  looked up in .eh_frame_hdr
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_type=${1:-Debug}
case "$build_type" in
  Debug) build="$root/build/test" ;;
  Release) build="$root/build/release-test" ;;
  *) echo "usage: $0 [Debug|Release]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
