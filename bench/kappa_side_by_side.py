#!/usr/bin/python3
"""The efficiency of two jastrow-qmc programs on one run, side by side: kappa = 1 / (sigma^2 t)
of optimised water (or any molecule whose orbitals and coefficients are given), each
program's run of a seed right after the other's, so that both meet the machine's load of
the moment alike. sigma is the run's own error bar and t its sampling time, both read from
the summary; the figure over the seeds is 1 / (mean sigma^2 * mean t).

    bench/kappa_side_by_side.py --before OLD/jastrow-qmc --after NEW/jastrow-qmc \\
        --orbitals h2o.molden --coefficients jastrow_optimised.txt [--threads 4] [--seeds 8] \\
        [--walkers 240 --blocks 100 --steps-per-block 50] [--folder DIR]

Programs of any age read the run description it writes (only [jastrow] coefficients and
[sampling] keys), so an earlier commit's program can be built and named here as it is.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ENERGY = re.compile(r"^energy:\s+(-?[0-9.]+) \+/- ([0-9.]+) hartree", re.M)
TIME = re.compile(r"^time:\s+([0-9.]+) s on", re.M)


def run(program, folder, seed, a):
    description = os.path.join(folder, f"run-{seed}.toml")
    with open(description, "w") as f:
        f.write(f'orbitals = "{os.path.basename(a.orbitals)}"\n[jastrow]\n'
                f'coefficients = "{os.path.basename(a.coefficients)}"\n[sampling]\n'
                f"walkers = {a.walkers}\nblocks = {a.blocks}\nsteps_per_block = {a.steps_per_block}\nseed = {seed}\n")
    done = subprocess.run([program, description, "--threads", str(a.threads)], cwd=folder, capture_output=True,
                          text=True)
    if done.returncode != 0:
        sys.exit(f"kappa_side_by_side.py: {program} failed on seed {seed}: {done.stderr.strip()}")
    energy, time = ENERGY.search(done.stdout), TIME.search(done.stdout)
    if not energy or not time:
        sys.exit(f"kappa_side_by_side.py: {program}: no energy or time line in its summary")
    return float(energy.group(1)), float(energy.group(2)), float(time.group(1))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--before", required=True)
    p.add_argument("--after", required=True)
    p.add_argument("--orbitals", required=True)
    p.add_argument("--coefficients", required=True)
    p.add_argument("--threads", type=int, default=4)
    p.add_argument("--seeds", type=int, default=8)
    p.add_argument("--walkers", type=int, default=240)
    p.add_argument("--blocks", type=int, default=100)
    p.add_argument("--steps-per-block", type=int, default=50)
    p.add_argument("--folder")
    a = p.parse_args()
    folder = a.folder or tempfile.mkdtemp(prefix="kappa-")
    os.makedirs(folder, exist_ok=True)
    for f in (a.orbitals, a.coefficients):
        shutil.copy(f, folder)
    runs = {"before": [], "after": []}
    for seed in range(1, a.seeds + 1):
        for name in ("before", "after"):
            e, s, t = run(getattr(a, name), folder, seed, a)
            runs[name].append((e, s, t))
            print(f"{name}: seed {seed}: energy {e:.6f} +/- {s:.6f} hartree, {t:.2f} s, "
                  f"kappa {1 / (s * s * t):.0f} hartree^-2 s^-1", flush=True)
    kappa = {}
    for name, rs in runs.items():
        sigma2 = sum(s * s for _, s, _ in rs) / len(rs)
        seconds = sum(t for _, _, t in rs) / len(rs)
        energy = sum(e for e, _, _ in rs) / len(rs)
        kappa[name] = 1 / (sigma2 * seconds)
        print(f"{name}: {len(rs)} seeds on {a.threads} threads: mean energy {energy:.6f} hartree, "
              f"mean sigma^2 {sigma2:.3e} hartree^2, mean time {seconds:.2f} s, kappa {kappa[name]:.0f} hartree^-2 s^-1")
    print(f"after / before: {kappa['after'] / kappa['before']:.2f}")


if __name__ == "__main__":
    main()
