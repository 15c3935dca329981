#!/usr/bin/env python3
"""Writes the Molden files of water clusters for the efficiency benchmarks
(bench/efficiency_bench.cpp): 1, 2, 4 and 8 water molecules, restricted Hartree-Fock in
cc-pVDZ (spherical d), occupied orbitals only. The monomer is O (0, 0, 0.2217971),
H (0, +-1.4309, -0.8874) bohr; molecule k sits at the offset
5.6 (k mod 2, floor(k / 2) mod 2, floor(k / 4)) bohr, a cube of side 5.6 bohr for 8.
The geometry is taken as written (symmetry c1, no reorientation, no shift of the centre
of mass), so that the nuclei in the file are the ones above. Made where the benchmarks
run, with the system's python3 (/usr/bin/python3, which sees Debian's psi4):

    python3 bench/molecules/make-water-cluster-molden-files.py FOLDER
"""
import sys

from psi4_molden import write_molden_files

MONOMER = [("O", 0.0, 0.0, 0.2217971), ("H", 0.0, 1.4309, -0.8874), ("H", 0.0, -1.4309, -0.8874)]
SPACING = 5.6  # bohr
SIZES = [1, 2, 4, 8]


def cluster_geometry(count):
    """`count` monomers on the grid of SPACING bohr, in psi4's geometry syntax."""
    lines = ["0 1"]
    for k in range(count):
        offset = (SPACING * (k % 2), SPACING * ((k // 2) % 2), SPACING * (k // 4))
        for element, x, y, z in MONOMER:
            lines.append(f"{element} {x + offset[0]:.7f} {y + offset[1]:.7f} {z + offset[2]:.7f}")
    lines += ["units bohr", "symmetry c1", "no_reorient", "no_com"]
    return "\n".join(lines)


def main():
    write_molden_files(sys.argv[1], [(f"water-{count}-cc-pvdz", cluster_geometry(count)) for count in SIZES],
                       {"e_convergence": 1e-10, "d_convergence": 1e-8})


if __name__ == "__main__":
    main()
