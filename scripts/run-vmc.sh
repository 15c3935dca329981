#!/usr/bin/env bash
# Installs what is missing, builds jastrow-qmc (release configuration) and runs it on an
# example molecule of examples/vmc/NAME/: the determinants alone with the orbitals as
# written (determinants-uncorrected.toml) and corrected near each nucleus
# (determinants.toml), then with the Jastrow factor (run.toml), beside psi4's SCF energy;
# the descriptions an example lacks are skipped. With --ranks P, jastrow-qmc is built with
# MPI (linked dynamically, into build/release-mpi) and each run is mpirun of P processes.
#   scripts/run-vmc.sh [NAME] [--threads T] [--ranks P]   e.g. scripts/run-vmc.sh water --ranks 4
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
example=water
options=()
ranks=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --threads) options+=(--threads "${2:?--threads needs a number}"); shift 2 ;;
    --ranks) ranks=${2:?--ranks needs a number}; shift 2 ;;
    *) example=$1; shift ;;
  esac
done
directory="$root/examples/vmc/$example"
if [[ ! -d "$directory" ]]; then
  echo "run-vmc.sh: no example '$example' in examples/vmc/" >&2
  exit 2
fi
if [[ -n "$ranks" && ! "$ranks" =~ ^[1-9][0-9]*$ ]]; then
  echo "run-vmc.sh: expected --ranks as a whole number >= 1, found '$ranks'" >&2
  exit 2
fi
launcher=()
if [[ -z "$ranks" ]]; then
  "$root/scripts/install-deps.sh" build
  build="$build_root/release"
  lock_build_folder "$build"
  configure_build "$build" "the programs" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF \
    -DJASTROW_BUILD_BENCHMARKS=OFF
else
  "$root/scripts/install-deps.sh" build mpi
  build="$build_root/release-mpi"
  lock_build_folder "$build"
  configure_build "$build" "the programs with MPI" "${release_mpi_arguments[@]}"
  # Open MPI runs as root only when asked to.
  launcher=(mpirun -n "$ranks")
  [[ $(id -u) -eq 0 ]] && launcher+=(--allow-run-as-root)
  [[ "$ranks" -gt "$(nproc)" ]] && launcher+=(--oversubscribe)
fi
run_build "$build" "jastrow-qmc" "about a minute" jastrow-qmc
unlock_build_folder
# psi4's SCF energy of the example's orbitals, as psi4 printed it (scf-energies.json).
case $example in
  water) key=h2o-cc-pvtz ;;
  *) key=$example ;;
esac
scf=$(grep -o "\"$key\": *[-0-9.]*" "$root/tests/qmc/molecules/scf-energies.json" | sed 's/.*: *//' || true)
[[ -n "$scf" ]] && echo "psi4's SCF energy: $scf hartree"
cd "$directory"
for run in determinants-uncorrected.toml determinants.toml run.toml; do
  [[ -f $run ]] || continue
  echo
  echo "${launcher[*]}${launcher[*]:+ }jastrow-qmc $run"
  "${launcher[@]}" "$build/jastrow-qmc" "$run" "${options[@]}"
done
