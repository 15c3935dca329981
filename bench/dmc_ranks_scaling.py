#!/usr/bin/env python3
"""DMC walker steps per second of jastrow-qmc against the number of MPI ranks (one thread
each), weak scaling: a fixed target population per rank. Every generation the ranks meet
in a few sums of integers (each rank's walkers' sums, exact) and a gather of each rank's
count of walkers, and the population is spread evenly again, walkers going to other ranks
with their whole state, whenever a rank holds more than an even spread gives one. The
VMC before it is short; the figure is the DMC's walker steps over its seconds (rank 0's),
the best of --repeats runs, beside the seconds the whole run spent in the ranks'
communication (gathers) and waiting for the slowest rank before it (waits), per
generation. With --cpu-set the ranks are bound to distinct cores of that set
(a quiet share of the machine); without, they are not bound. --append adds the rows to
those of --out (for ranks measured at another time, on another set of cores), the
efficiency always against the one rank of the file. --independent P instead runs P one-rank
programs at once, each on a core of its own (--cpu-set's first P; --program then the build
without MPI), none meeting the others: what the machine's shared caches and memory take
from P cores at once, which bounds any scaling. Prints a Markdown table and writes the
figures as JSON.

  dmc_ranks_scaling.py --program build/release-mpi/jastrow-qmc --molden examples/dmc/beryllium/beryllium.molden \
      --out docs/dmc-ranks/ranks.json [--ranks 1,2,4,6,8,10] [--cpu-set 2-11] [--walkers-per-rank 100] \
      [--blocks 20] [--steps-per-block 50] [--repeats 2] [--append]
  dmc_ranks_scaling.py --program build/release/jastrow-qmc --molden ... --out ... --independent 15 --cpu-set 0-14
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vmc_ranks_scaling import load_average, run  # noqa: E402


def description(molden, walkers, blocks, steps_per_block, time_step):
    return (f'orbitals = "{molden}"\n[jastrow]\nkappa = 0.6\n'
            'orders = { electron_nucleus = 5, electron_electron = 5, three_body = 5 }\n'
            '[sampling]\nwalkers = 16\nwarmup = 20\nblocks = 2\nsteps_per_block = 10\nseed = 7\n'
            f'[dmc]\ntime_steps = [{time_step}]\nwalkers = {walkers}\nwarmup = 20\nblocks = {blocks}\n'
            f'steps_per_block = {steps_per_block}\n')


def cores_of(cpu_set):
    """The cores of a set as taskset names them ("0-3,8"), in order."""
    cores = []
    for part in cpu_set.split(","):
        first, _, last = part.partition("-")
        cores += range(int(first), int(last or first) + 1)
    return cores


def independent(a, molden):
    """P one-rank runs at once, each bound to a core: each one's DMC walker steps per second."""
    cores = cores_of(a.cpu_set)[:a.independent]
    with tempfile.TemporaryDirectory() as folder:
        runs = []
        for core in cores:
            work = os.path.join(folder, str(core))
            os.mkdir(work)
            with open(os.path.join(work, "run.toml"), "w") as f:
                f.write(description(molden, a.walkers_per_rank, a.blocks, a.steps_per_block, a.time_step))
            runs.append(subprocess.Popen(["taskset", "-c", str(core), os.path.abspath(a.program), "run.toml",
                                          "--threads", "1", "--json", "run.json"], cwd=work,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for r in runs:
            if r.wait() != 0:
                sys.exit("a run failed")
        rates = []
        for core in cores:
            with open(os.path.join(folder, str(core), "run.json")) as f:
                d = json.load(f)["dmc"]["runs"][0]
            rates.append(d["samples"] / d["seconds"])
    with open(a.out, "w") as f:
        json.dump({"molecule": os.path.basename(molden), "walkers_per_run": a.walkers_per_rank,
                   "cores": cores, "steps_per_second": rates}, f, indent=1)
    print(f"{len(cores)} one-rank runs at once, {a.walkers_per_rank} walkers each: walker steps per second "
          f"{sum(rates) / len(rates):.0f} on the mean, {min(rates):.0f} the slowest, {max(rates):.0f} the fastest")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--molden", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--ranks", default="1,2,4,6,8,10")
    parser.add_argument("--cpu-set", default=None)
    parser.add_argument("--walkers-per-rank", type=int, default=100)
    parser.add_argument("--blocks", type=int, default=20)
    parser.add_argument("--steps-per-block", type=int, default=50)
    parser.add_argument("--time-step", type=float, default=0.01)
    parser.add_argument("--repeats", type=int, default=2)
    parser.add_argument("--append", action="store_true")
    parser.add_argument("--independent", type=int, default=0)
    a = parser.parse_args()
    molden = os.path.abspath(a.molden)
    if a.independent:
        independent(a, molden)
        return
    rows = []
    if a.append and os.path.exists(a.out):
        with open(a.out) as f:
            rows = json.load(f)["weak"]
    with tempfile.TemporaryDirectory() as folder:
        for p in (int(r) for r in a.ranks.split(",")):
            before = load_average()
            best = None
            for _ in range(a.repeats):
                r = run(a.program, folder, p,
                        description(molden, a.walkers_per_rank * p, a.blocks, a.steps_per_block, a.time_step),
                        a.cpu_set)
                d = r["dmc"]["runs"][0]
                rate = d["samples"] / d["seconds"]
                if best is None or rate > best["steps_per_second"]:
                    best = {"ranks": p, "walkers": a.walkers_per_rank * p, "steps": d["samples"],
                            "generations": d["generations"], "seconds": d["seconds"], "steps_per_second": rate,
                            "gather_seconds": r.get("gather_seconds", 0.0), "wait_seconds": r.get("wait_seconds", 0.0),
                            "cpu_set": a.cpu_set, "load_average_before": before}
            rows = [row for row in rows if row["ranks"] != p] + [best]
    rows.sort(key=lambda row: row["ranks"])
    with open(a.out, "w") as f:
        json.dump({"molecule": os.path.basename(molden), "threads_per_rank": 1, "walkers_per_rank": a.walkers_per_rank,
                   "time_step": a.time_step, "weak": rows}, f, indent=1)
    one = [row for row in rows if row["ranks"] == 1]
    base = (one[0] if one else rows[0])["steps_per_second"] / (one[0] if one else rows[0])["ranks"]
    print(f"{os.path.basename(molden)}, DMC weak scaling, {a.walkers_per_rank} walkers per rank, 1 thread per rank, "
          f"time step {a.time_step}\n")
    print("| ranks | walkers | walker steps/s | efficiency | gathers per generation | waits per generation | "
          "cores | load before |")
    print("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    for row in rows:
        generations = row["generations"]
        print(f"| {row['ranks']} | {row['walkers']} | {row['steps_per_second']:.0f} | "
              f"{row['steps_per_second'] / (base * row['ranks']):.3f} | "
              f"{row['gather_seconds'] / generations * 1e6:.0f} µs | {row['wait_seconds'] / generations * 1e6:.0f} µs | "
              f"{row['cpu_set'] or 'unbound'} | {row['load_average_before']:.1f} |")


if __name__ == "__main__":
    main()
