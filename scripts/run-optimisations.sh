#!/usr/bin/env bash
# Builds jastrow-qmc (release configuration) and optimises the Jastrow factor of each
# benchmark molecule of examples/vmc/ from its start coefficients (optimise.toml), each in a
# copy of its folder under build/optimisations/; then prints, per molecule, the final
# energy beside psi4's SCF energy and the exact non-relativistic energy, and the fraction
# of the correlation energy recovered, (E_SCF - E_VMC) / (E_SCF - E_exact).
#   scripts/run-optimisations.sh [MOLECULE ...] [--threads T]   e.g. scripts/run-optimisations.sh helium
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
molecules=()
options=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --threads) options+=(--threads "${2:?--threads needs a number}"); shift 2 ;;
    *) molecules+=("$1"); shift ;;
  esac
done
[[ ${#molecules[@]} -gt 0 ]] || molecules=(helium hydrogen lithium-hydride water)

# The exact non-relativistic energies (hartree) at the examples' geometries, from the
# literature: He, H2 at R = 1.4011 bohr, LiH at R = 3.015 bohr, H2O at its experimental
# geometry.
exact_energy() {
  case $1 in
    helium) echo -2.903724 ;;
    hydrogen) echo -1.174476 ;;
    lithium-hydride) echo -8.070548 ;;
    water) echo -76.4389 ;;
    *) return 1 ;;
  esac
}
# psi4's SCF energy of an example's orbitals, as psi4 printed it.
scf_energy() {
  if [[ -f "$root/examples/vmc/$1/scf_energy.txt" ]]; then
    cat "$root/examples/vmc/$1/scf_energy.txt"
  else
    grep -o '"h2o-cc-pvtz": *[-0-9.]*' "$root/tests/qmc/molecules/scf-energies.json" | sed 's/.*: *//'
  fi
}

build_release_qmc

printf '%-16s %14s %14s %12s %12s %14s %9s\n' molecule E_VMC error variance E_SCF fraction seconds
for molecule in "${molecules[@]}"; do
  exact=$(exact_energy "$molecule") || { echo "run-optimisations.sh: no exact energy for '$molecule'" >&2; exit 2; }
  work="$build_root/optimisations/$molecule"
  rm -rf "$work"
  mkdir -p "$work"
  cp -r "$root/examples/vmc/$molecule/." "$work/"
  echo "optimising $molecule (a minute or less)" >&2
  (cd "$work" && "$build/jastrow-qmc" optimise.toml --json result.json "${options[@]}" >output.txt 2>progress.txt) || {
    cat "$work/progress.txt" >&2
    exit 1
  }
  python3 - "$work/result.json" "$(scf_energy "$molecule")" "$exact" "$molecule" <<'PYTHON'
import json, sys
result = json.load(open(sys.argv[1]))
scf, exact, name = float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
e, error = result["energy"], result["energy_error"]
fraction = (scf - e) / (scf - exact)
spread = error / abs(scf - exact)
seconds = result["seconds"] + result.get("optimisation_seconds", 0)
print(f"{name:16s} {e:14.6f} {error:14.6f} {result['variance']:12.5f} {scf:12.6f} {100 * fraction:8.1f} ± {100 * spread:3.1f} % {seconds:8.1f}")
PYTHON
done
