"""The ensemble walk of examples/walk_ensemble.py from Python against the same walk driven from
C++ through the C++ ensemble (walkers_walk, built beside the module) and against the
single-walker walk of examples/walk.py, at 10 and 100 electrons with 64 walkers on every core
this process may use; the ensembles' throughput by threads; and what an ensemble's calls on
one thread cost beyond the sum of its walkers' single calls. Throughputs are proposals
(each with its acceptance or rejection) per second. Figures to read, never checks.

    scripts/jastrow-python bench/python_walkers.py [SCALE]

SCALE (default 1) multiplies the length of every walk.
"""

import os
import pathlib
import subprocess
import sys
import time

import numpy as np

import jastrow

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "examples"))
from walk import metropolis_walk  # noqa: E402  (the examples are found through the path above)
from walk_ensemble import ensemble_walk  # noqa: E402

WALKERS = 64
RUNS = 3        # each figure is the best of RUNS walks: the machine is shared
# Electrons: the sweeps of an ensemble walk on every core, the steps of the single walker.
SIZES = {10: (400, 40_000), 100: (24, 3_000)}


def system_with(electrons):
    """Water's nuclei and coefficients with `electrons` electrons, and positions around them."""
    water, _ = jastrow.read_system(ROOT / "examples" / "water", system="system.toml")
    system = jastrow.System(electrons=electrons, nucleus_types=water.nucleus_types,
                            nuclear_positions=water.nuclear_positions, coefficients=water.coefficients)
    return system, np.random.default_rng(1).normal(scale=1.5, size=(electrons, 3))


def python_ensemble(system, start, threads, sweeps):
    walkers = jastrow.Walkers(system, WALKERS, threads=threads)
    centre = system.nuclear_positions.mean(axis=0)
    best = 0
    for _ in range(RUNS):
        began = time.perf_counter()
        ensemble_walk(walkers, np.repeat(start[None], WALKERS, axis=0), centre, sweeps, np.random.default_rng(2024))
        best = max(best, sweeps * system.electrons * WALKERS / (time.perf_counter() - began))
    return best


def python_single(system, start, steps):
    evaluator = jastrow.Evaluator(system)
    centre = system.nuclear_positions.mean(axis=0)
    best = 0
    for _ in range(RUNS):
        positions = start.copy()
        evaluator.set_positions(positions)
        began = time.perf_counter()
        metropolis_walk(evaluator, positions, centre, steps, np.random.default_rng(2024))
        best = max(best, steps / (time.perf_counter() - began))
    return best


def cpp(electrons, threads, sweeps):
    """The C++ walk's figures by name: 'ensemble', and 'evaluators' on one thread."""
    program = pathlib.Path(jastrow.__file__).resolve().parents[1] / "walkers_walk"   # beside the package
    run = subprocess.run([program, str(electrons), str(WALKERS), str(threads), str(sweeps), ROOT / "examples"],
                         capture_output=True, text=True, check=True)
    return {name: float(value) for name, value in (line.split() for line in run.stdout.splitlines())}


def main():
    scale = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    cores = len(os.sched_getaffinity(0))
    print(f"{WALKERS} walkers, {cores} cores, load average {os.getloadavg()[0]:.1f}; proposals per second, "
          f"the best of {RUNS} walks")
    print(f"  {'electrons':>9} {'Python, 1 walker':>17} {'Python ensemble':>16} {'C++ ensemble':>13} "
          f"{'Python / C++':>13}")
    for electrons, (sweeps, steps) in SIZES.items():
        system, start = system_with(electrons)
        sweeps, steps = max(2, int(sweeps * scale)), max(100, int(steps * scale))
        single = python_single(system, start, steps)
        ensemble = python_ensemble(system, start, None, sweeps)
        native = cpp(electrons, 0, sweeps)["ensemble"]
        print(f"  {electrons:9d} {single:17.0f} {ensemble:16.0f} {native:13.0f} {ensemble / native:13.2f}")

    counts = sorted({t for t in (1, 2, 4, 8, cores) if t <= cores})
    for electrons, (sweeps, _) in SIZES.items():
        system, start = system_with(electrons)
        print(f"by threads at {electrons} electrons: proposals per second (and of linear in threads, from 1 thread)")
        first = {}
        for threads in counts:
            # Each walk about as long in time whatever the threads.
            length = max(2, int(sweeps * scale * threads / cores))
            figures = {"Python": python_ensemble(system, start, threads, length),
                       "C++": cpp(electrons, threads, length)["ensemble"]}
            first = first or figures
            print(f"  {threads:3d} threads:" + "".join(
                f"  {name} {value:10.0f} ({value / (threads * first[name]):.2f})" for name, value in figures.items()))

    print("the ensemble's calls on one thread against the sum of its walkers' single calls (C++):")
    for electrons, (sweeps, _) in SIZES.items():
        figures = cpp(electrons, 1, max(2, int(sweeps * scale / cores * 2)))
        overhead = figures["evaluators"] / figures["ensemble"] - 1
        print(f"  {electrons:3d} electrons: ensemble {figures['ensemble']:9.0f}, single calls "
              f"{figures['evaluators']:9.0f} proposals per second: {100 * overhead:+.1f} % of time")


if __name__ == "__main__":
    main()
