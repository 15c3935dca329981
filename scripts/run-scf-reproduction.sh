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
"$root/scripts/install-deps.sh" build vmc
build="$build_root/release"
lock_build_folder "$build"
configure_build "$build" "the programs" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF \
  -DJASTROW_BUILD_BENCHMARKS=OFF
run_build "$build" "jastrow-qmc" "about a minute" jastrow-qmc
unlock_build_folder
table="$build_root/scf-reproduction/table.md"
mkdir -p "$(dirname "$table")"
python3 "$root/bench/scf_reproduction.py" "$build/jastrow-qmc" "$build_root/scf-reproduction" "$@" | tee "$table"
echo "the table: $(shown_path "$table") (docs/scf-reproduction.md holds the one of the last full run)" >&2
