#!/usr/bin/env python3
"""The SCF of water in psi4's Python API, written as a Molden file: the orbitals of the
Monte Carlo example. Run with the system's python3 (psi4 is the Debian package psi4):

    python3 h2o.py      # writes h2o.molden beside this file and prints the SCF energy
"""
import os
import sys

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")  # where Debian's psi4 module lives
import psi4  # noqa: E402

GEOMETRY = """
0 1
O   0.000000   0.000000   0.117300
H   0.000000   0.757200  -0.469200
H   0.000000  -0.757200  -0.469200
units angstrom
"""
OPTIONS = {"basis": "cc-pvtz", "reference": "rhf", "scf_type": "pk",
           "e_convergence": 1e-10, "d_convergence": 1e-8}


def scf():
    """Water's restricted Hartree-Fock in cc-pVTZ (spherical d and f): (energy, wfn)."""
    psi4.core.clean()
    psi4.core.clean_options()
    psi4.geometry(GEOMETRY, name="h2o")
    psi4.set_options(OPTIONS)
    return psi4.energy("scf", return_wfn=True)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    psi4.core.set_output_file(os.path.join(here, "h2o.out"), False)
    energy, wfn = scf()
    psi4.molden(wfn, os.path.join(here, "h2o.molden"))
    print(f"SCF energy: {energy:.10f} hartree")
