#!/usr/bin/env bash
# Builds the library, the programs and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and jastrow-qmc without MPI, and runs the whole test suite;
# any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" tests
build="$build_root/sanitize"
lock_build_folder "$build"
# Without MPI: the sanitizers would report Open MPI's own allocations that it keeps to the
# end, and the suite then holds jastrow-qmc of a machine without MPI to the tests the MPI
# build passes (the runs under mpirun are not registered here).
configure_build "$build" "the sanitized test suite" -DCMAKE_BUILD_TYPE=Debug -DJASTROW_SANITIZE=ON -DJASTROW_MPI=OFF
if ! grep -q '^-- jastrow-qmc without MPI' "$build/configure.log"; then
  echo "$script_name: the build of $(shown_path "$build") has MPI after all (see its configure.log)" >&2
  exit 1
fi
run_build "$build" "the sanitized test suite" "some minutes"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The tables of SCF energies and start Jastrow factors over the test molecules walk the same
# sampler for every molecule; under the sanitizers they run at the molecules of every reader
# and basis path (butane's 17 orbitals a spin, NWChem's cartesian files, UHF, Ne's cartesian
# g shells corrected) but not at the largest bases walked twice over (cc-pVTZ water as psi4
# and as the other converter write it, Li in cc-pVQZ, Ne uncorrected), which would take about 40 %
# of the sanitized suite's time. The Debug and Release suites run them all.
large_basis_walks='^(ScfEnergy\.[A-Za-z]+/((li_cc_pvqz_uhf|h2o_cc_pvtz|h2o_cc_pvtz_cartesian_janpa)(_corrected)?|ne_cc_pvqz_cartesian)'
large_basis_walks+='|StartJastrow\.[A-Za-z]+/h2o_cc_pvtz(_corrected)?)$'
ctest --test-dir "$build" --output-on-failure -j "$build_jobs" -E "$large_basis_walks"
