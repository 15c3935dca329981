#!/usr/bin/env bash
# Builds the library and the tests of independent evaluators and of walker ensembles with
# ThreadSanitizer and runs the tests that use several evaluators at once, on threads of
# their own, the matrix products of several threads at once, the pool of an ensemble's
# threads, and every ensemble test (each ensemble runs its walkers on a pool of threads,
# and several ensembles are driven from threads of their own), and the Monte Carlo
# client's walks spread over threads; any report of a data race fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" tests
build="$build_root/thread-sanitize"
lock_build_folder "$build"
configure_build "$build" "the thread-sanitized evaluator and ensemble tests" -DCMAKE_BUILD_TYPE=Debug -DJASTROW_THREAD_SANITIZE=ON \
  -DJASTROW_BUILD_BENCHMARKS=OFF
run_build "$build" "the thread-sanitized evaluator and ensemble tests" "some minutes" library_test walkers_test \
  worker_pool_test qmc_vmc_exact_energies_test matrix_multiply_test qmc_dmc_test
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$build/tests/library_test" --gtest_filter='Evaluators.*'
"$build/tests/worker_pool_test"
"$build/tests/matrix_multiply_test" --gtest_filter='MatrixMultiplyOnThreads.*'
"$build/tests/walkers_test"
"$build/tests/qmc/qmc_vmc_exact_energies_test" --gtest_filter='*Threads*'
"$build/tests/qmc/qmc_dmc_test" --gtest_filter='WalkerThreads.*'
