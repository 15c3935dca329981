#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (index checks on) and runs the
# whole test suite through CTest. A second call on the same build waits for the first.
#
#   scripts/run-tests.sh           the Debug build (build/test)
#   scripts/run-tests.sh Release   the Release build (build/release-test), whose programs
#                                  are linked as they are shipped: statically, with the
#                                  BLAS set up on the first product and the unwind tables
#                                  looked up in .eh_frame_hdr
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
build_type=${1:-Debug}
case "$build_type" in
  Debug) build="$build_root/test" arguments=(-DCMAKE_BUILD_TYPE=Debug) ;;
  Release) build="$release_test_folder" arguments=("${release_test_arguments[@]}") ;;
  *) echo "usage: $0 [Debug|Release]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh" tests
lock_build_folder "$build"
configure_build "$build" "the test suite" "${arguments[@]}"
run_build "$build" "the library, the programs and the tests" "some minutes"
ctest --test-dir "$build" --output-on-failure -j "$build_jobs"
