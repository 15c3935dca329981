#!/usr/bin/env bash
# Builds the library and the tests of independent evaluators with ThreadSanitizer and runs
# the tests that use several evaluators at once, on threads of their own; any report of a
# data race fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" tests
build="$build_root/thread-sanitize"
lock_build_folder "$build"
configure_build "$build" "the thread-sanitized evaluator tests" -DCMAKE_BUILD_TYPE=Debug -DJASTROW_THREAD_SANITIZE=ON \
  -DJASTROW_BUILD_BENCHMARKS=OFF
run_build "$build" "the thread-sanitized evaluator tests" "some minutes" library_test
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$build/tests/library_test" --gtest_filter='Evaluators.*'
