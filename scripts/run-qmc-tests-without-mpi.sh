#!/usr/bin/env bash
# Builds jastrow-qmc without MPI (-DJASTROW_MPI=OFF) and the Monte Carlo client's tests,
# and nothing else of the suite, and runs those tests: the program of a machine without
# MPI must pass them as the MPI build does (the runs under mpirun are not registered there).
#
#   scripts/run-qmc-tests-without-mpi.sh      into build/qmc-without-mpi
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" tests
build="$build_root/qmc-without-mpi"
lock_build_folder "$build"
configure_build "$build" "the Monte Carlo client without MPI" -DCMAKE_BUILD_TYPE=Debug -DJASTROW_MPI=OFF \
  -DJASTROW_BUILD_BENCHMARKS=OFF -DJASTROW_BUILD_PYTHON=OFF -DJASTROW_INSTALL=OFF
if ! grep -q '^-- jastrow-qmc without MPI' "$build/configure.log"; then
  echo "$script_name: the build of $(shown_path "$build") has MPI after all (see its configure.log)" >&2
  exit 1
fi
# The client's tests' folder of the build tree: its targets and what they link, nothing else.
run_build "$build/tests/qmc" "the Monte Carlo client and its tests without MPI" "a few minutes"
ctest --test-dir "$build/tests/qmc" --output-on-failure -j "$build_jobs"
