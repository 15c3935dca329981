"""The one loop of the benchmarks' psi4 scripts: each molecule's restricted Hartree-Fock in
cc-pVDZ (spherical d), its occupied orbitals written as FOLDER/NAME.molden, and a line
"NAME: ENERGY (N electrons, M basis functions)" on standard output, which
bench/scf_reproduction.py reads. A molecule whose SCF does not converge is said on standard
error and gets no file. Imported by make-bench-molden-files.py and
make-water-cluster-molden-files.py, run with the system's python3 (Debian's psi4).
"""
import os
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")  # where Debian's psi4 module lives
import psi4  # noqa: E402


def write_molden_files(folder, molecules, options):
    """molecules: (name, psi4 geometry text) pairs; options: psi4's, beside basis cc-pVDZ, RHF, PK."""
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    os.chdir(tempfile.mkdtemp())  # psi4's scratch and timer files
    psi4.core.set_output_file("psi4.out", False)
    psi4.set_memory("2 GB")
    psi4.set_num_threads(4)
    for name, geometry in molecules:
        psi4.core.clean()
        psi4.core.clean_options()
        psi4.geometry(geometry, name=name.replace("-", "_"))
        psi4.set_options({"basis": "cc-pvdz", "reference": "rhf", "scf_type": "pk", **options})
        try:
            energy, wfn = psi4.energy("scf", return_wfn=True)
        except psi4.ConvergenceError as error:
            print(f"{name}: psi4's SCF did not converge ({error}); no file", file=sys.stderr)
            continue
        psi4.molden(wfn, os.path.join(folder, name + ".molden"), dovirtual=False)
        print(f"{name}: {energy:.8f} ({wfn.nalpha() * 2} electrons, {wfn.basisset().nbf()} basis functions)",
              flush=True)
