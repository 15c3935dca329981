#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that a use of the checkout needs, and nothing
# that is already there. Each argument names a use; without one, every use of the
# build scripts and CI (all groups but vmc and comparisons):
#
#   build        the library and the programs        tests       the test suite (and build)
#   python       the Python module and its tests     benchmarks  the benchmarks (and build)
#   comparisons  the other BLAS libraries and the plots of the full benchmark run
#   memcheck     valgrind                            fuzz        the fuzz targets (clang)
#   vmc          psi4 and NWChem, which write the Molden files of the Monte Carlo client
#   mpi          MPI, HDF5 and Random123, for walks over several processes (jastrow-qmc
#                is built with MPI where it is installed; the test suite then runs it
#                under mpirun)
#
# apt's progress goes to a log, shown only when the installation fails.
#   scripts/install-deps.sh [GROUP ...]       e.g. scripts/install-deps.sh build python
set -euo pipefail

group_packages() {
  case $1 in
    build) echo cmake make g++ gfortran pkgconf libopenblas-serial-dev libtomlplusplus-dev librandom123-dev libhdf5-dev ;;
    tests)
      # The test suite builds everything (the benchmarks too, in its release build), runs
      # the Python module's tests and holds the output's independence of the locale against
      # de_DE.UTF-8 (locales-all); one test of the Monte Carlo client runs psi4 itself.
      echo "$(group_packages benchmarks) $(group_packages python) libgtest-dev libgmock-dev locales-all psi4" ;;
    python) echo "$(group_packages build) python3-dev python3-pybind11 python3-numpy python3-pytest" ;;
    benchmarks) echo "$(group_packages build) libbenchmark-dev" ;;
    # the other BLAS vendors, with the LAPACK that the optimiser (qmc/optimiser) then takes
    comparisons) echo libblas-dev libblis-serial-dev liblapack-dev python3-matplotlib ;;
    memcheck) echo "$(group_packages build) valgrind" ;;
    fuzz) echo "$(group_packages build) clang libclang-rt-14-dev" ;;
    vmc) echo psi4 nwchem ;;
    mpi) echo libopenmpi-dev openmpi-bin libhdf5-dev librandom123-dev ;;
    *) return 1 ;;
  esac
}

groups=("$@")
[[ ${#groups[@]} -gt 0 ]] || groups=(build tests python benchmarks memcheck fuzz mpi)
packages=()
for group in "${groups[@]}"; do
  if ! words=$(group_packages "$group"); then
    echo "install-deps.sh: expected a group (build, tests, python, benchmarks, comparisons, memcheck, fuzz," \
      "vmc, mpi), found '$group'" >&2
    exit 2
  fi
  read -r -a group_list <<<"$words"
  packages+=("${group_list[@]}")
done

missing=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX.log")
echo "installing with apt-get (a minute or more): ${missing[*]}" >&2
# Two installations at once wait for each other at dpkg's lock instead of failing.
if ! { "${sudo[@]}" apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
         -o DPkg::Lock::Timeout=600 "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps.sh: apt-get could not install ${missing[*]} (the log above: $log)" >&2
  exit 1
fi
rm -f "$log"
