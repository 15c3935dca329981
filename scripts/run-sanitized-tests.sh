#!/usr/bin/env bash
# Builds the library, the programs and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite; any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" tests
build="$build_root/sanitize"
lock_build_folder "$build"
# Without MPI: the sanitizers would report Open MPI's own allocations that it keeps to the
# end; the walkers' code is the same in both builds.
configure_build "$build" "the sanitized test suite" -DCMAKE_BUILD_TYPE=Debug -DJASTROW_SANITIZE=ON -DJASTROW_MPI=OFF
run_build "$build" "the sanitized test suite" "some minutes"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$build_jobs"
