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
import os
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")  # where Debian's psi4 module lives
import psi4  # noqa: E402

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
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    os.chdir(tempfile.mkdtemp())
    psi4.core.set_output_file("psi4.out", False)
    psi4.set_memory("2 GB")
    psi4.set_num_threads(4)
    for count in SIZES:
        name = f"water-{count}-cc-pvdz"
        psi4.core.clean()
        psi4.core.clean_options()
        psi4.geometry(cluster_geometry(count), name=name.replace("-", "_"))
        psi4.set_options({"basis": "cc-pvdz", "reference": "rhf", "scf_type": "pk",
                          "e_convergence": 1e-10, "d_convergence": 1e-8})
        try:
            energy, wfn = psi4.energy("scf", return_wfn=True)
        except psi4.ConvergenceError as error:
            print(f"{name}: psi4's SCF did not converge ({error}); no file", file=sys.stderr)
            continue
        psi4.molden(wfn, os.path.join(folder, name + ".molden"), dovirtual=False)
        print(f"{name}: {energy:.8f} ({wfn.nalpha() * 2} electrons, {wfn.basisset().nbf()} basis functions)")


if __name__ == "__main__":
    main()
