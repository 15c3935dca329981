#!/usr/bin/env bash
# Runs NWChem on h2o.nw in a temporary folder and keeps, beside this script, the Molden
# file it writes (h2o-cc-pvdz-nwchem.molden) and the SCF energy it prints
# (scf-energies.json). Debian's nwchem:
#
#   tests/qmc/molecules/nwchem/make-nwchem-file.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$here/h2o.nw" "$folder/"
(cd "$folder" && nwchem h2o.nw >h2o.out 2>&1) || { tail -30 "$folder/h2o.out"; exit 1; }
cp "$folder/h2o.molden" "$here/h2o-cc-pvdz-nwchem.molden"
energy=$(awk '/Total SCF energy/ {value = $5} END {print value}' "$folder/h2o.out")
printf '{\n  "h2o-cc-pvdz-nwchem": %s\n}\n' "$energy" >"$here/scf-energies.json"
