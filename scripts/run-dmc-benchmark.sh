#!/usr/bin/env bash
# Builds jastrow-qmc (release configuration) and runs the DMC benchmark: for each molecule
# (helium, hydrogen, lithium, beryllium, water) its description of examples/dmc/NAME/ (the
# Jastrow factor optimised, a VMC, the DMC at each time step, extrapolated to zero), in a
# copy of its folder under build/dmc-benchmark/; then beryllium's population-control bias
# (population-100.toml and population-2000.toml); and prints the table of docs/dmc.md: the
# DMC energy against the literature's fixed-node or exact energy, its error bar, the time
# steps, the mean population, the wall time, and the VMC's samples and DMC's walker steps
# per second. A benchmark, not a test: it takes about 20 minutes on 10 threads of their own
# cores (taskset -c 2-11 scripts/run-dmc-benchmark.sh --threads 10).
#   scripts/run-dmc-benchmark.sh [MOLECULE ...] [--threads T] [--no-population]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
molecules=()
options=()
population=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --threads) options+=(--threads "${2:?--threads needs a number}"); shift 2 ;;
    --no-population) population=0; shift ;;
    *) molecules+=("$1"); shift ;;
  esac
done
[[ ${#molecules[@]} -gt 0 ]] || molecules=(helium hydrogen lithium beryllium water)

build_release_qmc

work_root="$build_root/dmc-benchmark"
# run NAME DESCRIPTION: the description in a copy of examples/dmc/NAME, its record as
# build/dmc-benchmark/NAME/DESCRIPTION.json.
run() {
  local work="$work_root/$1"
  mkdir -p "$work"
  cp -r "$root/examples/dmc/$1/." "$work/"
  [[ $1 == water ]] && cp "$root/examples/vmc/water/h2o.molden" "$work/"
  echo "running $1/$2" >&2
  (cd "$work" && "$build/jastrow-qmc" "$2" --json "${2%.toml}.json" "${options[@]}" >"${2%.toml}.out" \
    2>"${2%.toml}.err") || {
    tail -5 "$work/${2%.toml}.err" >&2
    exit 1
  }
}
for molecule in "${molecules[@]}"; do run "$molecule" benchmark.toml; done
if [[ $population == 1 ]]; then
  run beryllium population-100.toml
  run beryllium population-2000.toml
fi

python3 - "$work_root" "${molecules[@]}" <<'PYTHON'
import json, os, sys
root, molecules = sys.argv[1], sys.argv[2:]
# The references (hartree): the exact energies of He and H2 (R = 1.4011 bohr), which have
# no nodes; fixed-node energies of single-determinant Hartree-Fock nodes for Li and Be
# (all-electron DMC) and H2O (Luechow, Anderson and Feller 1997, -76.421(1)); each with the
# target of docs/dmc.md: |E - reference| within 3 sigma plus the allowance, and sigma at
# most the bound where there is one.
references = {"helium": (-2.903724, 0.0, 0.0001), "hydrogen": (-1.174476, 0.0, 0.0001),
              "lithium": (-7.47802, 0.0004, None), "beryllium": (-14.65677, 0.0008, None),
              "water": (-76.421, 0.004, 0.004)}
print(f"{'molecule':10s} {'reference':>11s} {'E_DMC':>12s} {'error':>9s} {'dev/sigma':>9s} {'target':>6s} "
      f"{'time steps':>20s} {'population':>10s} {'E_VMC':>12s} {'VMC/s':>9s} {'DMC/s':>9s} {'seconds':>8s}")
for name in molecules:
    record = os.path.join(root, name, "benchmark.json")
    r = json.load(open(record))
    d = r["dmc"]
    e = d.get("extrapolated") or d["runs"][-1]
    reference, allowance, sigma_bound = references[name]
    deviation = (e["energy"] - reference) / e["energy_error"]
    met = abs(e["energy"] - reference) <= 3 * e["energy_error"] + allowance and (
        sigma_bound is None or e["energy_error"] <= sigma_bound)
    steps = ",".join(f"{run['time_step']:g}" for run in d["runs"])
    population = sum(run["population"] for run in d["runs"]) / len(d["runs"])
    dmc_seconds = sum(run["seconds"] for run in d["runs"])
    dmc_rate = sum(run["samples"] for run in d["runs"]) / dmc_seconds
    vmc_rate = r["samples"] / r["seconds"]
    seconds = r["seconds"] + r.get("optimisation_seconds", 0) + dmc_seconds
    print(f"{name:10s} {reference:11.6f} {e['energy']:12.6f} {e['energy_error']:9.6f} {deviation:9.2f} "
          f"{'met' if met else 'missed':>6s} {steps:>20s} {population:10.1f} {r['energy']:12.6f} "
          f"{vmc_rate:9.0f} {dmc_rate:9.0f} {seconds:8.1f}")
    for run in d["runs"]:
        print(f"    tau {run['time_step']:<7g} E {run['energy']:.6f} +/- {run['energy_error']:.6f}  "
              f"tau_eff {run['effective_time_step']:.5g}  acceptance {run['acceptance']:.4f}  "
              f"node crossings {run['node_crossings']}  {run['seconds']:.1f} s")
    if "extrapolated" in d:
        x = d["extrapolated"]
        print(f"    tau 0 ({x['fit']}) E {x['energy']:.6f} +/- {x['energy_error']:.6f}, chi^2 {x['chi_square']:.3g} "
              f"for {x['degrees_of_freedom']}")
bias = [os.path.join(root, "beryllium", f"population-{w}.json") for w in (100, 2000)]
if all(os.path.exists(p) for p in bias):
    a, b = (json.load(open(p))["dmc"]["runs"][0] for p in bias)
    difference = a["energy"] - b["energy"]
    sigma = (a["energy_error"] ** 2 + b["energy_error"] ** 2) ** 0.5
    print(f"beryllium population bias: 100 walkers {a['energy']:.6f} +/- {a['energy_error']:.6f}, 2000 walkers "
          f"{b['energy']:.6f} +/- {b['energy_error']:.6f}: difference {difference:.6f} +/- {sigma:.6f} "
          f"({difference / sigma:.2f} sigma)")
PYTHON
