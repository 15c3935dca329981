#!/usr/bin/python3
"""Draws a jastrow-qmc record (--json FILE) with a DMC into one PNG beside it (RUN.png):
each time step's block energies with their running mean and its error band, the population
and the trial energy over the generations, and E(tau) with the extrapolation's fit to
tau = 0. Needs matplotlib (Debian's python3-matplotlib).

    scripts/plot-qmc.py RUN.json [--out PLOT.png] [--reference E]

--reference E draws a reference energy (the exact or the literature's fixed-node one) on
the energy panels.
"""
import argparse
import json
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def running(values):
    """The running mean and its naive standard error after each value."""
    means, errors, total, square = [], [], 0.0, 0.0
    for n, v in enumerate(values, 1):
        total += v
        square += v * v
        mean = total / n
        means.append(mean)
        errors.append(math.sqrt(max(square / n - mean * mean, 0.0) / max(n - 1, 1)))
    return means, errors


def fit_curve(runs, fit):
    """The fitted E(tau) through the time steps' energies, as the program fits it (weighted
    least squares of a line, or of a parabola when the record says quadratic)."""
    import numpy as np

    tau = np.array([r["time_step"] for r in runs])
    energy = np.array([r["energy"] for r in runs])
    weight = 1.0 / np.array([r["energy_error"] for r in runs]) ** 2
    degree = 2 if fit == "quadratic" else 1
    coefficients = np.polyfit(tau, energy, degree, w=np.sqrt(weight))
    grid = np.linspace(0.0, tau.max() * 1.05, 50)
    return grid, np.polyval(coefficients, grid)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("record")
    parser.add_argument("--out")
    parser.add_argument("--reference", type=float)
    a = parser.parse_args()
    try:
        record = json.load(open(a.record))
    except (OSError, ValueError) as error:
        sys.exit(f"plot-qmc.py: {a.record}: expected a jastrow-qmc record (--json), found {error}")
    if "dmc" not in record:
        sys.exit(f"plot-qmc.py: {a.record}: expected a record with a DMC (a [dmc] table), found none")
    dmc = record["dmc"]
    runs = dmc["runs"]
    out = a.out or os.path.splitext(a.record)[0] + ".png"

    figure, (energies, population, extrapolation) = plt.subplots(1, 3, figsize=(16, 4.8))
    # The block energies over the whole run, time step after time step.
    offset = 0
    for run in runs:
        blocks = run["blocks"]
        x = list(range(offset + 1, offset + len(blocks) + 1))
        e = [b["energy"] for b in blocks]
        means, errors = running(e)
        energies.plot(x, e, ".", alpha=0.4, label=f"tau {run['time_step']:g}: blocks")
        energies.plot(x, means, "-")
        energies.fill_between(x, [m - s for m, s in zip(means, errors)], [m + s for m, s in zip(means, errors)],
                              alpha=0.25)
        offset += len(blocks)
    energies.axhline(record["energy"], color="grey", linestyle=":", label=f"VMC {record['energy']:.5f}")
    if a.reference is not None:
        for axis in (energies, extrapolation):
            axis.axhline(a.reference, color="black", linewidth=0.8, label=f"reference {a.reference:.6f}")
    energies.set_xlabel("block")
    energies.set_ylabel("energy (hartree)")
    energies.set_title("block energies, running mean and its error")
    energies.legend(fontsize="small")

    # The population and the trial energy, block by block over the generations.
    offset = 0
    trial_axis = population.twinx()
    for run in runs:
        blocks = run["blocks"]
        per_block = run["generations"] / max(len(blocks), 1)
        x = [offset + per_block * (k + 1) for k in range(len(blocks))]
        population.plot(x, [b["population"] for b in blocks], "-", label=f"tau {run['time_step']:g}")
        trial_axis.plot(x, [b["trial_energy"] for b in blocks], ":", alpha=0.7)
        offset += run["generations"]
    population.set_xlabel("generation (after each time step's warm-up)")
    population.set_ylabel("mean population (solid)")
    trial_axis.set_ylabel("mean trial energy, hartree (dotted)")
    population.set_title("population and trial energy")
    population.legend(fontsize="small")

    # E(tau) and the extrapolation.
    tau = [r["time_step"] for r in runs]
    extrapolation.errorbar(tau, [r["energy"] for r in runs], yerr=[r["energy_error"] for r in runs], fmt="o",
                           capsize=3, label="DMC")
    if "extrapolated" in dmc:
        x = dmc["extrapolated"]
        grid, curve = fit_curve(runs, x["fit"])
        extrapolation.plot(grid, curve, "-", label=f"{x['fit']} fit")
        extrapolation.errorbar([0.0], [x["energy"]], yerr=[x["energy_error"]], fmt="s", capsize=3,
                               label=f"tau = 0: {x['energy']:.5f} +/- {x['energy_error']:.5f}")
    extrapolation.set_xlabel("time step (1/hartree)")
    extrapolation.set_ylabel("energy (hartree)")
    extrapolation.set_title("E(tau)")
    extrapolation.legend(fontsize="small")

    figure.tight_layout()
    figure.savefig(out, dpi=90)
    print(out)


if __name__ == "__main__":
    main()
