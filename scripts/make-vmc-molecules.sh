#!/usr/bin/env bash
# Runs psi4 (Debian's psi4) on the benchmark molecules of the optimisation, each in its
# folder of examples/vmc/: writes MOLECULE.molden beside MOLECULE.psi4, and psi4's SCF
# energy, as it printed it, in scf_energy.txt. With molecule names, only those.
#
#   scripts/make-vmc-molecules.sh                  every molecule
#   scripts/make-vmc-molecules.sh helium hydrogen
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v psi4 >/dev/null || { echo "make-vmc-molecules.sh: psi4 is not installed (Debian package psi4)" >&2; exit 1; }
molecules=("$@")
[[ ${#molecules[@]} -gt 0 ]] || molecules=(helium hydrogen lithium-hydride)
for molecule in "${molecules[@]}"; do
  folder="$root/examples/vmc/$molecule"
  [[ -f "$folder/$molecule.psi4" ]] || { echo "make-vmc-molecules.sh: no $folder/$molecule.psi4" >&2; exit 1; }
  work=$(mktemp -d)
  (cd "$work" && psi4 -n 4 -i "$folder/$molecule.psi4" -o output.txt)
  grep -E "@RHF Final Energy|@UHF Final Energy" "$work/output.txt" | awk '{print $NF}' > "$folder/scf_energy.txt"
  cp "$work/$molecule.molden" "$folder/"
  rm -rf "$work"
  echo "$molecule: SCF energy $(cat "$folder/scf_energy.txt") hartree"
done
