#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that the build, the tests and the programs
# need, and nothing that is already there.
set -euo pipefail

packages=(
  cmake make g++                       # the build
  gfortran                             # the Fortran module (bindings/fortran)
  pkgconf                              # the C consumer of the installed package (pkg-config)
  libgtest-dev libgmock-dev            # the test suite
  libbenchmark-dev                     # the benchmarks (bench/)
  libopenblas-serial-dev               # the BLAS library (sequential) of the matrix products
  liblapack-dev                        # LAPACK for the optimiser (qmc/optimiser) with a BLAS that has none
  libtomlplusplus-dev                  # the reader of system descriptions (TOML)
  valgrind                             # memory checking of both programs
  clang libclang-rt-14-dev             # the fuzz targets (libFuzzer, ASan, UBSan runtimes)
  locales-all                          # the output-is-locale-independent test (de_DE.UTF-8)
  python3-dev python3-pybind11         # the Python module (bindings/python/)
  python3-numpy python3-pytest         # its arrays and its tests
  psi4                                 # the Molden files of the Monte Carlo tests (tests/qmc/molecules)
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
