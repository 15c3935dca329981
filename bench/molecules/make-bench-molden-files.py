#!/usr/bin/env python3
"""Writes the Molden files of the orbital benchmarks (bench/orbital_bench.cpp) with psi4:
benzene (42 electrons) and anthracene (94 electrons), restricted Hartree-Fock in cc-pVDZ
(spherical d), occupied orbitals only, at standard geometries. Too large to commit; made
where the benchmarks run (scripts/run-benchmarks.sh), with the system's python3:

    python3 bench/molecules/make-bench-molden-files.py FOLDER
"""
import math
import sys

from psi4_molden import write_molden_files


def ring_geometry():
    """Benzene in its plane: C-C 1.39 A, C-H 1.09 A."""
    lines = []
    for k in range(6):
        angle = math.pi / 3 * k
        lines.append(f"C {1.39 * math.cos(angle):.6f} {1.39 * math.sin(angle):.6f} 0")
        lines.append(f"H {2.48 * math.cos(angle):.6f} {2.48 * math.sin(angle):.6f} 0")
    return "\n".join(lines)


def anthracene_geometry():
    """Three fused hexagons along x (C-C 1.40 A, C-H 1.08 A), hydrogens on the outer carbons."""
    a = 1.40
    h = a * math.sqrt(3) / 2
    carbons, hydrogens = [], []
    for ring in range(3):
        cx = ring * 2 * h
        for k in range(6):
            angle = math.pi / 6 + math.pi / 3 * k
            x, y = cx + a * math.cos(angle), a * math.sin(angle)
            if not any(abs(x - p) < 1e-3 and abs(y - q) < 1e-3 for p, q in carbons):
                carbons.append((x, y))
    for x, y in carbons:
        neighbours = [(p, q) for p, q in carbons if 0.1 < math.hypot(x - p, y - q) < a + 0.1]
        if len(neighbours) == 2:  # an outer carbon: its hydrogen away from both neighbours
            dx = 2 * x - neighbours[0][0] - neighbours[1][0]
            dy = 2 * y - neighbours[0][1] - neighbours[1][1]
            norm = math.hypot(dx, dy)
            hydrogens.append((x + 1.08 * dx / norm, y + 1.08 * dy / norm))
    return "\n".join([f"C {x:.6f} {y:.6f} 0" for x, y in carbons] + [f"H {x:.6f} {y:.6f} 0" for x, y in hydrogens])


MOLECULES = {"benzene-cc-pvdz": ring_geometry, "anthracene-cc-pvdz": anthracene_geometry}


def main():
    write_molden_files(sys.argv[1], [(name, "0 1\n" + geometry() + "\nunits angstrom\nsymmetry c1\n")
                                     for name, geometry in MOLECULES.items()], {"guess": "core"})


if __name__ == "__main__":
    main()
