#!/usr/bin/env python3
"""Makes the Molden files of the Monte Carlo tests with psi4, and beside them
   scf-energies.json          the SCF energy psi4 printed for each (hartree)
   psi4-orbital-values.txt    psi4's own values of the occupied orbitals at a few points

Run with the system's python3 (Debian's psi4 module); it rewrites every file:

    python3 tests/qmc/molecules/make-molden-files.py

With --into DIR and names, it writes only those molecules' files, and the two tables of
them, into DIR instead (the test that reads psi4's fresh output runs it so).

The orbital values are sums over the occupied orbitals of one spin, which do not depend
on how the orbitals are ordered, signed or mixed among themselves: at each point
    density = sum phi^2,  density_gradient = 2 sum phi grad phi,
    phi_laplacian = sum phi lap phi,  gradient_squared = sum |grad phi|^2,
from psi4's basis functions (BasisFunctions, second derivatives) and its orbital
coefficients in the AO basis. Water is the example of examples/vmc/water (its own psi4
input, h2o.py), whose Molden file this script writes too.
"""
import argparse
import json
import math
import os
import runpy
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")  # where Debian's psi4 module lives
import numpy as np  # noqa: E402
import psi4  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
WATER = os.path.join(ROOT, "examples", "vmc", "water")


def butane_geometry():
    """Anti n-butane, its carbons zigzag in the xy plane: C-C 1.53 A, C-H 1.09 A, tetrahedral angles."""
    half = math.radians(109.4712) / 2
    carbons = [np.array([1.53 * math.sin(half) * k, 1.53 * math.cos(half) * (k % 2), 0.0]) for k in range(4)]
    hydrogens = []
    for k, c in enumerate(carbons):
        neighbours = [carbons[j] for j in (k - 1, k + 1) if 0 <= j < 4]
        away = sum(c - n for n in neighbours)
        away /= np.linalg.norm(away)
        if len(neighbours) == 2:  # two hydrogens above and below the plane, away from both neighbours
            for up in (1, -1):
                d = away * math.cos(half) + np.array([0, 0, up * math.sin(half)])
                hydrogens.append(c + 1.09 * d / np.linalg.norm(d))
        else:  # a methyl group: one hydrogen along the bond continued, two out of the plane
            bond = away
            side = np.cross(bond, [0, 0, 1.0])
            side /= np.linalg.norm(side)
            tilt = math.pi - math.radians(109.4712)
            first = math.cos(tilt) * bond - math.sin(tilt) * side if k == 0 else math.cos(tilt) * bond + math.sin(tilt) * side
            hydrogens.append(c + 1.09 * first)
            for up in (1, -1):
                d = math.cos(tilt) * bond + 0.5 * math.sin(tilt) * (side if k == 0 else -side)
                d = d + np.array([0, 0, up * math.sin(tilt) * math.sqrt(3) / 2])
                hydrogens.append(c + 1.09 * d / np.linalg.norm(d))
    atoms = [("C", c) for c in carbons] + [("H", h) for h in hydrogens]
    return "0 1\n" + "\n".join(f"{e} {p[0]:.6f} {p[1]:.6f} {p[2]:.6f}" for e, p in atoms) + "\nunits angstrom\n"


# Water as NWChem turns it (into the xz plane) and the OH radical as NWChem keeps it, bohr.
NWCHEM_WATER = ("0 1\nO 0 0 0.2216648585\nH -1.4309005186 0 -0.8866594338\n"
                "H 1.4309005186 0 -0.8866594338\nunits bohr\nno_reorient\nno_com\n")
NWCHEM_HYDROXYL = "0 2\nO 0 0 0\nH 0 0 1.832\nunits bohr\nno_reorient\nno_com\n"

# name: (geometry, options, write the unoccupied orbitals too). Angstrom unless the
# geometry says bohr.
MOLECULES = {
    # two elements, cartesian d functions (6-31G* on Li), small enough for fast sampling
    "lih-6-31gs-cartesian": ("0 1\nLi 0 0 0\nH 0 0 1.5949\nunits angstrom\n",
                             {"basis": "6-31g*", "puream": False, "reference": "rhf"}, True),
    # an unrestricted open-shell atom: the quartet of nitrogen, spherical d
    "n-cc-pvdz-uhf": ("0 4\nN 0 0 0\n", {"basis": "cc-pvdz", "reference": "uhf"}, True),
    # cartesian d, f and g functions
    "ne-cc-pvqz-cartesian": ("0 1\nNe 0 0 0\n", {"basis": "cc-pvqz", "puream": False, "reference": "rhf"}, False),
    # spherical g functions, an unrestricted doublet
    "li-cc-pvqz-uhf": ("0 2\nLi 0 0 0\n", {"basis": "cc-pvqz", "reference": "uhf"}, False),
    # more orbitals of a spin (17) than the orbitals evaluate at once, over 14 centres
    "butane-6-31gs-cartesian": (butane_geometry(), {"basis": "6-31g*", "puream": False, "reference": "rhf"},
                                False),
    # the molecules of NWChem's files (nwchem/make-nwchem-files.sh) in their bases and in
    # the frames NWChem writes them in: cartesian d, cartesian and spherical f, cartesian g, and
    # unrestricted doublets with cartesian and spherical d
    "h2o-6-31gs-cartesian": (NWCHEM_WATER, {"basis": "6-31g*", "puream": False, "reference": "rhf"}, True),
    "h2o-cc-pvtz-cartesian": (NWCHEM_WATER, {"basis": "cc-pvtz", "puream": False, "reference": "rhf"}, False),
    "h2o-cc-pvtz-spherical": (NWCHEM_WATER, {"basis": "cc-pvtz", "reference": "rhf"}, False),
    "h2o-cc-pvqz-cartesian": (NWCHEM_WATER, {"basis": "cc-pvqz", "puream": False, "reference": "rhf"}, False),
    "oh-6-31gs-cartesian-uhf": (NWCHEM_HYDROXYL, {"basis": "6-31g*", "puream": False, "reference": "uhf"}, True),
    "oh-cc-pvdz-uhf": (NWCHEM_HYDROXYL, {"basis": "cc-pvdz", "reference": "uhf"}, True),
}
COMMON_OPTIONS = {"scf_type": "pk", "e_convergence": 1e-10, "d_convergence": 1e-8}

# Points (bohr) about the molecule's first nucleus at which the orbital values are given.
OFFSETS = np.array([[0.0, 0.0, 0.0], [0.05, -0.02, 0.03], [0.3, 0.2, -0.1], [-0.7, 0.4, 0.9],
                    [1.2, -1.5, 0.6], [0.1, 2.3, -1.9], [-3.0, 1.0, 2.5], [4.0, -3.5, -2.0]])
# And for the linear OH, points on its axis: where its pi hole's direction, which NWChem and
# psi4 choose differently, does not matter.
AXIS = np.array([[0.0, 0.0, -0.6], [0.0, 0.0, 0.4], [0.0, 0.0, 1.1], [0.0, 0.0, 1.832], [0.0, 0.0, 2.7]])
AXIS_OFFSETS = {"oh-6-31gs-cartesian-uhf": AXIS, "oh-cc-pvdz-uhf": AXIS}


def scf(geometry, options):
    psi4.core.clean()
    psi4.core.clean_options()
    psi4.geometry(geometry)
    psi4.set_options({**COMMON_OPTIONS, **options})
    return psi4.energy("scf", return_wfn=True)


def orbital_sums(wfn, points):
    """For each spin, at each point: density, its gradient, sum phi lap phi, sum |grad phi|^2."""
    basis = wfn.basisset()
    vector = psi4.core.Vector.from_array
    x, y, z = (vector(np.ascontiguousarray(points[:, i])) for i in range(3))
    block = psi4.core.BlockOPoints(x, y, z, vector(np.ones(len(points))), psi4.core.BasisExtents(basis, 0.0))
    functions = psi4.core.BasisFunctions(basis, len(points), basis.nbf())
    functions.set_deriv(2)
    functions.compute_functions(block)
    order = list(block.functions_local_to_global())
    values = functions.basis_values()
    phi = {key: np.zeros((len(points), basis.nbf())) for key in ("PHI", "PHI_X", "PHI_Y", "PHI_Z")}
    for key in phi:
        phi[key][:, order] = np.array(values[key])[:, :len(order)]
    laplacian = np.zeros((len(points), basis.nbf()))
    for key in ("PHI_XX", "PHI_YY", "PHI_ZZ"):
        laplacian[:, order] += np.array(values[key])[:, :len(order)]
    result = {}
    for spin, coefficients in (("up", wfn.Ca_subset("AO", "OCC")), ("down", wfn.Cb_subset("AO", "OCC"))):
        c = np.array(coefficients)
        if c.size == 0:
            continue
        value = phi["PHI"] @ c
        gradient = [phi[key] @ c for key in ("PHI_X", "PHI_Y", "PHI_Z")]
        lap = laplacian @ c
        result[spin] = np.column_stack([
            (value ** 2).sum(1),
            *[2 * (value * g).sum(1) for g in gradient],
            (value * lap).sum(1),
            sum((g ** 2).sum(1) for g in gradient)])
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--into", help="the folder of the files (default: the committed places)")
    parser.add_argument("names", nargs="*", help="only these molecules")
    arguments = parser.parse_args()
    into = os.path.abspath(arguments.into) if arguments.into else HERE
    os.chdir(tempfile.mkdtemp())  # psi4's scratch and timer files
    psi4.core.set_output_file("psi4.out", False)
    psi4.set_memory("1 GB")
    energies, lines = {}, []
    water = os.path.join(into, "h2o-cc-pvtz.molden") if arguments.into else os.path.join(WATER, "h2o.molden")
    runs = [("h2o-cc-pvtz", water, runpy.run_path(os.path.join(WATER, "h2o.py"))["scf"], True)]
    runs += [(name, os.path.join(into, name + ".molden"), (lambda g=g, o=o: scf(g, o)), virtual)
             for name, (g, o, virtual) in MOLECULES.items()]
    runs = [run for run in runs if not arguments.names or run[0] in arguments.names]
    for name, path, run, virtual in runs:
        energy, wfn = run()
        psi4.molden(wfn, path, dovirtual=virtual)
        energies[name] = round(energy, 10)
        first = np.array(wfn.molecule().geometry())[0]
        points = first + np.concatenate([OFFSETS, AXIS_OFFSETS.get(name, np.zeros((0, 3)))])
        for spin, sums in orbital_sums(wfn, points).items():
            for point, row in zip(points, sums):
                lines.append(" ".join([name, spin] + [f"{v:.17g}" for v in (*point, *row)]))
        print(f"{name}: {energy:.10f}")
    with open(os.path.join(into, "scf-energies.json"), "w") as out:
        json.dump(energies, out, indent=2)
        out.write("\n")
    with open(os.path.join(into, "psi4-orbital-values.txt"), "w") as out:
        out.write("# molecule spin x y z (bohr) density density_x density_y density_z phi_laplacian gradient_squared\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
