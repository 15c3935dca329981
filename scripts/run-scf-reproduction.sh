#!/usr/bin/env bash
# Builds jastrow-qmc (release configuration) and runs bench/scf_reproduction.py at full
# size: psi4's water clusters of 1 to 8 molecules, butane, benzene and anthracene, each
# with the determinants alone and with the start Jastrow factor, the orbitals corrected
# near each nucleus and as written, against psi4's SCF energies; the table goes to
# docs/scf-reproduction.md (an hour or more on 15 cores).
#   scripts/run-scf-reproduction.sh [--only NAME ...] [--walkers W] [--blocks B] [--steps S]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
build_release_qmc vmc
table="$build_root/scf-reproduction/table.md"
mkdir -p "$(dirname "$table")"
python3 "$root/bench/scf_reproduction.py" "$build/jastrow-qmc" "$build_root/scf-reproduction" "$@" | tee "$table"
echo "the table: $(shown_path "$table") (docs/scf-reproduction.md holds the one of the last full run)" >&2
