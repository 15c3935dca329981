#!/usr/bin/env bash
# Runs NWChem (Debian's nwchem) on the test molecules and keeps beside this script the Molden
# files it writes, NAME.molden, and the SCF energies it prints, in scf-energies.json:
#
#   tests/qmc/molecules/nwchem/make-nwchem-files.sh
#
# NWChem's "property; moldenfile; molden_norm NORM; end" writes the same orbital
# coefficients whatever NORM is, those of cartesian functions each normalised to 1, and the
# contraction coefficients three ways: "none" as the basis library gives them (for
# normalised primitives), "janpa" the same scaled so that each contraction is normalised,
# "nwchem" those of unnormalised primitives (qmc/molden/molden_conventions.hpp). Each
# molecule is written with each NORM it is tested in; NAME ends in it.
#
# The molecules: water (its geometry of examples/vmc/water/h2o.py, which NWChem turns into
# the xz plane) and the OH radical (an unrestricted doublet, its geometry kept as given, in
# bohr: NWChem's symmetry would keep the hole in the sigma orbital, 0.16 hartree above the
# pi hole). psi4's files of the same molecules in the same bases and frames
# (../make-molden-files.py), named as these without the NORM (h2o-6-31gs-cartesian for
# h2o-6-31gs-cartesian-janpa), hold the orbitals these must reproduce. The cc-pVTZ and
# cc-pVQZ files keep the occupied orbitals only (NWChem writes every orbital; the others
# are cut out).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

water='geometry units angstrom
  O   0.000000   0.000000   0.117300
  H   0.000000   0.757200  -0.469200
  H   0.000000  -0.757200  -0.469200
end'
hydroxyl='geometry units bohr noautosym nocenter noautoz
  O   0.000000   0.000000   0.000000
  H   0.000000   0.000000   1.832000
end'

energies=()
# molecule NAME GEOMETRY BASIS-FORM BASIS SCF-KEYWORDS NORM OCCUPIED-ONLY: runs NWChem,
# keeps NAME.molden and its energy.
molecule() {
  local name=$1 geometry=$2 form=$3 basis=$4 scf=$5 norm=$6 occupied_only=$7
  rm -rf "$folder/run" && mkdir "$folder/run"
  cat >"$folder/run/$name.nw" <<INPUT
start $name
$geometry
basis $form
  * library $basis
end
scf
  $scf
  thresh 1e-8
end
property
  moldenfile
  molden_norm $norm
end
task scf energy
task scf property
INPUT
  (cd "$folder/run" && nwchem "$name.nw" >"$name.out" 2>&1) || { tail -30 "$folder/run/$name.out"; exit 1; }
  if [[ $occupied_only == yes ]]; then
    # An orbital is its keys (Sym=, Ene=, Spin=, Occup=) and its coefficients; those with
    # Occup= 0 are dropped whole.
    awk '/^\[/ { in_mo = ($0 ~ /^\[MO\]/); print; next }
         !in_mo { print; next }
         /=/ { if (!in_keys) { flush(); in_keys = 1 } keys = keys $0 "\n"; if ($0 ~ /Occup=/) occupied = ($2 + 0 != 0); next }
         { in_keys = 0; body = body $0 "\n" }
         function flush() { if (keys != "" && occupied) printf "%s%s", keys, body; keys = ""; body = "" }
         END { flush() }' "$folder/run/$name.molden" >"$here/$name.molden"
  else
    cp "$folder/run/$name.molden" "$here/$name.molden"
  fi
  energies+=("$(printf '  "%s": %s' "$name" "$(awk '/Total SCF energy/ {value = $5} END {print value}' "$folder/run/$name.out")")")
}

# Spherical d, RHF.
molecule h2o-cc-pvdz-nwchem "$water" spherical cc-pvdz "rhf; singlet" none no
molecule h2o-cc-pvdz-nwchem-unnormalised "$water" spherical cc-pvdz "rhf; singlet" nwchem no
# Cartesian d, RHF and UHF, each norm.
for norm in none janpa nwchem; do
  molecule "h2o-6-31gs-cartesian-$norm" "$water" cartesian 6-31g* "rhf; singlet" "$norm" no
  molecule "oh-6-31gs-cartesian-uhf-$norm" "$hydroxyl" cartesian 6-31g* "uhf; doublet" "$norm" no
done
# Cartesian and spherical f, RHF; spherical d, UHF.
for norm in none janpa nwchem; do
  molecule "h2o-cc-pvtz-cartesian-$norm" "$water" cartesian cc-pvtz "rhf; singlet" "$norm" yes
done
molecule h2o-cc-pvtz-spherical-nwchem "$water" spherical cc-pvtz "rhf; singlet" nwchem yes
# Cartesian g, RHF.
molecule h2o-cc-pvqz-cartesian-nwchem "$water" cartesian cc-pvqz "rhf; singlet" nwchem yes
molecule oh-cc-pvdz-uhf-janpa "$hydroxyl" spherical cc-pvdz "uhf; doublet" janpa no

{
  echo "{"
  for ((k = 0; k < ${#energies[@]}; ++k)); do
    printf '%s%s\n' "${energies[k]}" "$([[ $k -lt $((${#energies[@]} - 1)) ]] && echo ,)"
  done
  echo "}"
} >"$here/scf-energies.json"
