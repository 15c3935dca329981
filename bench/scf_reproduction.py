#!/usr/bin/env python3
"""The determinants of psi4's orbitals against psi4's SCF energy, molecule by molecule from
10 to 94 electrons, and the start Jastrow factor beside them: for each molecule four runs
of jastrow-qmc, the orbitals corrected near each nucleus or as written, the Jastrow factor
off or at its start coefficients. The determinants alone must give the SCF energy within
their error bar (3.5 bars at most), the start Jastrow factor an energy below it.

    python3 bench/scf_reproduction.py JASTROW_QMC FOLDER [--walkers W] [--blocks B]
                                      [--steps S] [--only NAME ...]

FOLDER receives the Molden files (made by psi4 with the committed scripts: the water
clusters, benzene and anthracene; butane and water in cc-pVTZ are committed) and a folder
per run; the table goes to standard output in Markdown.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
MOLECULES = os.path.join(ROOT, "tests", "qmc", "molecules")

# The committed files: name -> (path, SCF energy from scf-energies.json's key).
COMMITTED = {"water-cc-pvtz": (os.path.join(ROOT, "examples", "vmc", "water", "h2o.molden"), "h2o-cc-pvtz"),
             "butane-6-31gs-cartesian": (os.path.join(MOLECULES, "butane-6-31gs-cartesian.molden"),
                                         "butane-6-31gs-cartesian")}
# The scripts that make the others, each printing "NAME: ENERGY (...)" per molecule.
MAKERS = [os.path.join(HERE, "molecules", "make-water-cluster-molden-files.py"),
          os.path.join(HERE, "molecules", "make-bench-molden-files.py")]
VARIANTS = [("determinants", True, False), ("determinants, as written", False, False),
            ("start Jastrow", True, True), ("start Jastrow, as written", False, True)]


def molecules(folder, only):
    """name -> (Molden path, psi4's SCF energy)."""
    energies = json.load(open(os.path.join(MOLECULES, "scf-energies.json")))
    found = {name: (path, energies[key]) for name, (path, key) in COMMITTED.items()}
    listing = os.path.join(folder, "scf-energies.txt")
    if not os.path.exists(listing):
        lines = []
        for maker in MAKERS:
            print(f"psi4: {os.path.basename(maker)} (minutes)", file=sys.stderr)
            out = subprocess.run(["/usr/bin/python3", maker, folder], check=True, capture_output=True, text=True)
            lines += out.stdout.splitlines()
        with open(listing, "w") as f:
            f.write("\n".join(lines) + "\n")
    for line in open(listing):
        match = re.match(r"([\w-]+): (-?[0-9.]+)", line)
        if match:
            found[match[1]] = (os.path.join(folder, match[1] + ".molden"), float(match[2]))
    return {name: found[name] for name in sorted(found, key=lambda n: electrons(found[n][0]))
            if not only or name in only}


def electrons(path):
    """The electrons of a Molden file: twice its Occup= 2 orbitals, once its Occup= 1."""
    return sum(round(float(x)) for x in re.findall(r"Occup=\s*([0-9.]+)", open(path).read()))


def run(program, folder, molden, corrected, jastrow, settings):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "run.toml"), "w") as f:
        f.write(f'orbitals = "{molden}"\ncusp_correction = {str(corrected).lower()}\n'
                f"[jastrow]\nenabled = {str(jastrow).lower()}\n"
                f"[sampling]\nwalkers = {settings.walkers}\nwarmup = 200\nblocks = {settings.blocks}\n"
                f"steps_per_block = {settings.steps}\n")
    start = time.time()
    result = subprocess.run([program, "run.toml", "--json", "result.json"], cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        return None, result.stderr.strip().splitlines()[-1], time.time() - start
    return json.load(open(os.path.join(folder, "result.json"))), None, time.time() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("folder")
    parser.add_argument("--walkers", type=int, default=240)
    parser.add_argument("--blocks", type=int, default=100)
    parser.add_argument("--steps", type=int, default=20)
    parser.add_argument("--only", nargs="*", default=[])
    settings = parser.parse_args()
    settings.program = os.path.abspath(settings.program)
    folder = os.path.abspath(settings.folder)
    os.makedirs(folder, exist_ok=True)
    print("| molecule | electrons | psi4 SCF | run | energy | variance | (E - E_SCF) / error | seconds |")
    print("|---|---|---|---|---|---|---|---|")
    for name, (molden, scf) in molecules(folder, settings.only).items():
        for label, corrected, jastrow in VARIANTS:
            print(f"{name}: {label}", file=sys.stderr)
            record, failure, seconds = run(settings.program, os.path.join(folder, name, label.replace(", ", "-").replace(" ", "-")),
                                           molden, corrected, jastrow, settings)
            if record is None:
                print(f"| {name} | {electrons(molden)} | {scf:.6f} | {label} | failed: {failure} | | | {seconds:.0f} |")
                continue
            e, error = record["energy"], record["energy_error"]
            left = f" ({record['cusps_left_out']} cusps left out)" if record.get("cusps_left_out") else ""
            print(f"| {name} | {electrons(molden)} | {scf:.6f} | {label}{left} | {e:.4f} ± {error:.4f} | "
                  f"{record['variance']:.2f} | {(e - scf) / error:+.2f} | {seconds:.0f} |", flush=True)


if __name__ == "__main__":
    main()
