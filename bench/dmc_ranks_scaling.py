#!/usr/bin/env python3
"""DMC walker steps per second of jastrow-qmc against the number of MPI ranks (one thread
each), weak scaling: a fixed target population per rank. The population is spread evenly
over the ranks at every block's end (walkers moving between ranks), and every generation
gathers every walker's terms. The VMC before it is short; the figure is the DMC's walker
steps over its seconds (rank 0's), the best of --repeats runs. Prints a Markdown table and
writes the figures as JSON.

  dmc_ranks_scaling.py --program build/release-mpi/jastrow-qmc --molden examples/dmc/beryllium/beryllium.molden \
      --out docs/dmc-ranks.json [--ranks 1,2,4,8,15] [--walkers-per-rank 50] [--repeats 2]
"""

import argparse
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vmc_ranks_scaling import load_average, run  # noqa: E402


def description(molden, walkers):
    return (f'orbitals = "{molden}"\n[jastrow]\nkappa = 0.6\n'
            'orders = { electron_nucleus = 5, electron_electron = 5, three_body = 5 }\n'
            '[sampling]\nwalkers = 16\nwarmup = 20\nblocks = 2\nsteps_per_block = 10\nseed = 7\n'
            f'[dmc]\ntime_steps = [0.01]\nwalkers = {walkers}\nwarmup = 20\nblocks = 10\nsteps_per_block = 25\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--molden", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--ranks", default="1,2,4,8,15")
    parser.add_argument("--walkers-per-rank", type=int, default=50)
    parser.add_argument("--repeats", type=int, default=2)
    a = parser.parse_args()
    molden = os.path.abspath(a.molden)
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for p in (int(r) for r in a.ranks.split(",")):
            before = load_average()
            best = None
            for _ in range(a.repeats):
                r = run(a.program, folder, p, description(molden, a.walkers_per_rank * p))
                d = r["dmc"]["runs"][0]
                rate = d["samples"] / d["seconds"]
                if best is None or rate > best["steps_per_second"]:
                    best = {"ranks": p, "walkers": a.walkers_per_rank * p, "steps": d["samples"],
                            "seconds": d["seconds"], "steps_per_second": rate,
                            "gather_seconds": r.get("gather_seconds", 0.0), "wait_seconds": r.get("wait_seconds", 0.0),
                            "load_average_before": before}
            rows.append(best)
    with open(a.out, "w") as f:
        json.dump({"molecule": os.path.basename(molden), "threads_per_rank": 1, "weak": rows}, f, indent=1)
    base = rows[0]["steps_per_second"] / rows[0]["ranks"]
    print(f"{os.path.basename(molden)}, DMC weak scaling, {a.walkers_per_rank} walkers per rank, 1 thread per rank\n")
    print("| ranks | walkers | walker steps/s | efficiency | gathers (whole run) | waits (whole run) | load before |")
    print("| ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    for row in rows:
        print(f"| {row['ranks']} | {row['walkers']} | {row['steps_per_second']:.0f} | "
              f"{row['steps_per_second'] / (base * row['ranks']):.2f} | {row['gather_seconds']:.2f} s | "
              f"{row['wait_seconds']:.2f} s | {row['load_average_before']:.1f} |")


if __name__ == "__main__":
    main()
