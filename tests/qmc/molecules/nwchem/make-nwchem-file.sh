#!/usr/bin/env bash
# Runs NWChem on h2o.nw in a temporary folder and keeps, beside this script, the Molden
# file it writes (h2o-cc-pvdz-nwchem.molden) and the SCF energy it prints
# (scf-energies.json); then runs it again with "molden_norm nwchem", whose file
# (h2o-cc-pvdz-nwchem-unnormalised.molden) holds the contraction coefficients of
# unnormalised primitives and is refused by the reader. Debian's nwchem:
#
#   tests/qmc/molecules/nwchem/make-nwchem-file.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
run_nwchem() {  # run_nwchem INPUT: runs NWChem on INPUT in the folder, leaving h2o.molden and h2o.out
  rm -f "$folder"/h2o.*
  cp "$1" "$folder/h2o.nw"
  (cd "$folder" && nwchem h2o.nw >h2o.out 2>&1) || { tail -30 "$folder/h2o.out"; exit 1; }
}
run_nwchem "$here/h2o.nw"
cp "$folder/h2o.molden" "$here/h2o-cc-pvdz-nwchem.molden"
energy=$(awk '/Total SCF energy/ {value = $5} END {print value}' "$folder/h2o.out")
printf '{\n  "h2o-cc-pvdz-nwchem": %s\n}\n' "$energy" >"$here/scf-energies.json"

sed 's/molden_norm none/molden_norm nwchem/' "$here/h2o.nw" >"$folder/unnormalised.nw"
run_nwchem "$folder/unnormalised.nw"
cp "$folder/h2o.molden" "$here/h2o-cc-pvdz-nwchem-unnormalised.molden"
