#!/usr/bin/env bash
# The determinants alone (no Jastrow factor) of every NWChem test file and of psi4's files
# of the same molecules (tests/qmc/molecules/nwchem/make-nwchem-files.sh and
# ../make-molden-files.py), sampled long, with the orbitals as written and corrected near
# each nucleus, against the SCF energy each program printed: builds jastrow-qmc (release
# configuration) and prints a Markdown table of the convention each file was read in, the
# SCF energy, both VMC energies with their error bars, and how many bars each is from the
# SCF energy (docs/molden-files.md holds its output).
#   scripts/bench-molden-files.sh [--threads T] [--blocks B]     (defaults: 8 threads, 1000 blocks)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
threads=8
blocks=1000
while [[ $# -gt 0 ]]; do
  case $1 in
    --threads) threads=${2:?--threads needs a number}; shift 2 ;;
    --blocks) blocks=${2:?--blocks needs a number}; shift 2 ;;
    *) echo "bench-molden-files.sh: unexpected argument '$1'" >&2; exit 2 ;;
  esac
done
build_release_qmc

molecules="$root/tests/qmc/molecules"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# psi4's files first, then NWChem's.
files=()
for name in h2o-6-31gs-cartesian h2o-cc-pvtz-cartesian h2o-cc-pvtz-spherical h2o-cc-pvqz-cartesian \
  oh-6-31gs-cartesian-uhf oh-cc-pvdz-uhf; do
  files+=("$molecules/$name.molden")
done
for path in "$molecules"/nwchem/*.molden; do files+=("$path"); done

echo "| File | Program | Convention | SCF energy | VMC, orbitals as written | bars | VMC, corrected | bars |"
echo "|---|---|---|---|---|---|---|---|"
for path in "${files[@]}"; do
  name=$(basename "$path" .molden)
  folder=$(dirname "$path")
  program=$([[ $folder == */nwchem ]] && echo NWChem || echo psi4)
  scf=$(grep -o "\"$name\": *[-0-9.]*" "$folder/scf-energies.json" | sed 's/.*: *//')
  row="| \`$name\` | $program"
  for cusp in false true; do
    cat >"$work/run.toml" <<RUN
orbitals = "$path"
cusp_correction = $cusp
[jastrow]
enabled = false
[sampling]
walkers = 60
warmup = 500
blocks = $blocks
steps_per_block = 50
seed = 1
moves = "gaussian"
acceptance = 0.5
step = 0.3
RUN
    "$build/jastrow-qmc" "$work/run.toml" --threads "$threads" --json "$work/$cusp.json" >/dev/null 2>"$work/err" ||
      { cat "$work/err" >&2; exit 1; }
  done
  python3 - "$work/false.json" "$work/true.json" "$scf" "$row" <<'PYTHON'
import json, sys
written, corrected = (json.load(open(p)) for p in sys.argv[1:3])
scf = float(sys.argv[3])
cells = [sys.argv[4], f"`{written['molden_convention']}`", f"{scf:.6f}"]
for r in (written, corrected):
    cells += [f"{r['energy']:.4f} ± {r['energy_error']:.4f}", f"{(r['energy'] - scf) / r['energy_error']:+.1f}"]
print(" | ".join(cells) + " |")
PYTHON
done
echo
echo "$(date -u +%F): $blocks blocks x 50 steps x 60 walkers (gaussian moves, seed 1) per run, $threads threads"
