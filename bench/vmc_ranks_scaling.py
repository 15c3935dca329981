#!/usr/bin/env python3
"""Samples per second of jastrow-qmc against the number of MPI ranks (one thread each).

Weak scaling: a fixed number of walkers per rank, so the work grows with the ranks; strong
scaling: a fixed number of walkers in all, shared by more ranks. The ranks are not bound to
cores. Each run's record gives
the samples, the seconds of the sampling (on rank 0, its gathers included) and the seconds
spent in the gathers of the walkers' sums (gather_seconds) and before them, waiting for the
slowest rank (wait_seconds), shown per block with the warm-up's share; with one rank the
program runs as without MPI and gathers nothing. Each figure is the best of --repeats runs. An optimisation on --optimise-ranks ranks adds the
gathers of its derivative sums and reweighting terms. Prints a Markdown table and writes the figures as JSON.

  vmc_ranks_scaling.py --program build/release-mpi/jastrow-qmc --molden examples/vmc/water/h2o.molden \
      --out docs/vmc-ranks.json [--ranks 1,2,4,8,15] [--optimise-ranks 8] [--repeats 3] [--smoke]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

def description(molden, walkers, blocks, steps, warmup, optimise=None):
    text = (f'orbitals = "{molden}"\n[jastrow]\nkappa = 0.6\n'
            'orders = { electron_nucleus = 5, electron_electron = 5, three_body = 5 }\n'
            f'[sampling]\nwalkers = {walkers}\nwarmup = {warmup}\nblocks = {blocks}\n'
            f'steps_per_block = {steps}\nseed = 7\n')
    if optimise:
        text += (f'[optimise]\niterations = {optimise["iterations"]}\nsamples = {optimise["samples"]}\n'
                 'write_coefficients = "c.txt"\n')
    return text


def run(program, folder, ranks, text, cpu_set=None):
    """Runs the description on `ranks` ranks of one thread and returns its record. With
    `cpu_set` (cores as taskset names them, "2-11"), each rank is bound to a core of its own
    among them (ranks beyond the set's cores are refused by mpirun); without, the ranks are
    not bound: on a machine shared with jobs of unknown cores, a rank bound to a core that
    another job holds would hold every other rank back at each gather."""
    path = os.path.join(folder, "run.toml")
    with open(path, "w") as f:
        f.write(text)
    record = os.path.join(folder, "run.json")
    command = ["taskset", "-c", cpu_set] if cpu_set else []
    command += ["mpirun", "--quiet", "-n", str(ranks)]
    command += ["--cpu-set", cpu_set, "--bind-to", "core"] if cpu_set else ["--bind-to", "none"]
    if os.geteuid() == 0:
        command.append("--allow-run-as-root")
    if ranks > os.cpu_count():
        command.append("--oversubscribe")
    command += [os.path.abspath(program), path, "--threads", "1", "--json", record]
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(record) as f:
        return json.load(f)


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--molden", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--ranks", default="1,2,4,8,15")
    parser.add_argument("--optimise-ranks", type=int, default=8)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--smoke", action="store_true")
    a = parser.parse_args()
    ranks_list = [int(r) for r in a.ranks.split(",")]
    molden = os.path.abspath(a.molden)
    if a.smoke:
        ranks_list = [1, 2]
        a.optimise_ranks = 2
        a.repeats = 1
        per_rank, total, blocks, steps, warmup = 2, 4, 2, 2, 10
        optimise = {"iterations": 1, "samples": 40}
    else:
        per_rank, total, blocks, steps, warmup = 8, 60, 40, 20, 20
        optimise = {"iterations": 2, "samples": 2000}
    results = {"molecule": os.path.basename(molden), "threads_per_rank": 1, "blocks": blocks,
               "load_average": load_average(),
               "steps_per_block": steps, "warmup": warmup, "weak": [], "strong": []}
    with tempfile.TemporaryDirectory() as folder:
        for kind, walkers_of in (("weak", lambda p: per_rank * p), ("strong", lambda p: total)):
            for p in ranks_list:
                before = load_average()
                # The best of a few runs: other jobs on the shared machine slow some of them.
                r = max((run(a.program, folder, p, description(molden, walkers_of(p), blocks, steps, warmup))
                         for _ in range(a.repeats)), key=lambda r: r["samples"] / r["seconds"])
                results[kind].append({
                    "ranks": p, "walkers": walkers_of(p), "samples": r["samples"], "seconds": r["seconds"],
                    "samples_per_second": r["samples"] / r["seconds"],
                    "gather_seconds": r.get("gather_seconds", 0.0),
                    "gather_seconds_per_block": r.get("gather_seconds", 0.0) / blocks,
                    "wait_seconds": r.get("wait_seconds", 0.0),
                    "wait_seconds_per_block": r.get("wait_seconds", 0.0) / blocks,
                    "load_average_before": before})
        p = a.optimise_ranks
        r = run(a.program, folder, p, description(molden, per_rank * p, blocks, steps, warmup, optimise))
        results["optimisation"] = {"ranks": p, "walkers": per_rank * p, "iterations": optimise["iterations"],
                                   "samples_per_iteration": optimise["samples"],
                                   "seconds": r["optimisation_seconds"] + r["seconds"],
                                   "gather_seconds": r.get("gather_seconds", 0.0),
                                   "wait_seconds": r.get("wait_seconds", 0.0)}
    with open(a.out, "w") as f:
        json.dump(results, f, indent=1)
    print(f"{results['molecule']}, 1 thread per rank, {blocks} blocks of {steps} steps after {warmup} of warm-up; "
          f"load average before: {results['load_average']:.1f}")
    for kind in ("weak", "strong"):
        rows = results[kind]
        base = rows[0]["samples_per_second"] / rows[0]["ranks"]
        print(f"\n{kind} scaling\n\n| ranks | walkers | samples/s | efficiency | gathers per block | "
              "waits per block |")
        print("| ---: | ---: | ---: | ---: | ---: | ---: |")
        for row in rows:
            if kind == "weak":
                efficiency = row["samples_per_second"] / (base * row["ranks"])
            else:
                efficiency = row["samples_per_second"] / (rows[0]["samples_per_second"] * row["ranks"] / rows[0]["ranks"])
            print(f"| {row['ranks']} | {row['walkers']} | {row['samples_per_second']:.0f} | {efficiency:.2f} | "
                  f"{row['gather_seconds_per_block'] * 1e6:.0f} µs | {row['wait_seconds_per_block'] * 1e6:.0f} µs |")
    o = results["optimisation"]
    print(f"\noptimisation on {o['ranks']} ranks ({o['walkers']} walkers, {o['iterations']} iterations of "
          f"{o['samples_per_iteration']} samples): {o['seconds']:.2f} s, {o['gather_seconds']:.3f} s in gathers, "
          f"{o['wait_seconds']:.3f} s waiting for the slowest rank")
    return 0


if __name__ == "__main__":
    sys.exit(main())
