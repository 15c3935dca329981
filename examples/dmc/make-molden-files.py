#!/usr/bin/python3
"""Makes the Molden files of the DMC examples and benchmark with psi4: the SCF orbitals of
helium, hydrogen (R = 1.4011 bohr), lithium (UHF) and beryllium in cc-pVTZ, each into
examples/dmc/NAME/NAME.molden, and the SCF energies psi4 printed into scf-energies.json
beside this script. Water's cc-pVTZ orbitals are those of examples/vmc/water/h2o.molden.

Run with the system's python3 (Debian's psi4 module and numpy):

    /usr/bin/python3 examples/dmc/make-molden-files.py
"""
import json
import os
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")  # where Debian's psi4 module lives
import psi4  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (geometry in bohr, options)
MOLECULES = {
    "helium": ("0 1\nHe 0 0 0\nunits bohr\n", {"reference": "rhf"}),
    "hydrogen": ("0 1\nH 0 0 -0.70055\nH 0 0 0.70055\nunits bohr\nno_reorient\nno_com\n", {"reference": "rhf"}),
    "lithium": ("0 2\nLi 0 0 0\nunits bohr\n", {"reference": "uhf"}),
    "beryllium": ("0 1\nBe 0 0 0\nunits bohr\n", {"reference": "rhf"}),
}
COMMON_OPTIONS = {"basis": "cc-pvtz", "scf_type": "pk", "e_convergence": 1e-10, "d_convergence": 1e-8}


def main():
    psi4.core.set_output_file(os.path.join(tempfile.mkdtemp(), "psi4.out"), False)
    psi4.set_memory("1 GB")
    energies = {}
    for name, (geometry, options) in MOLECULES.items():
        psi4.core.clean()
        psi4.core.clean_options()
        psi4.geometry(geometry)
        psi4.set_options({**COMMON_OPTIONS, **options})
        energy, wfn = psi4.energy("scf", return_wfn=True)
        folder = os.path.join(HERE, name)
        os.makedirs(folder, exist_ok=True)
        psi4.molden(wfn, os.path.join(folder, name + ".molden"))
        energies[name] = round(energy, 10)
        print(f"{name}: SCF {energy:.10f} hartree")
    with open(os.path.join(HERE, "scf-energies.json"), "w") as out:
        json.dump(energies, out, indent=2)
        out.write("\n")


if __name__ == "__main__":
    main()
