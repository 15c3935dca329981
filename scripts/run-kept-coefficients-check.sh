#!/usr/bin/env bash
# Holds the optimiser's error bar for the coefficients it keeps against a long sampling of
# them. For each molecule (He, LiH, water by default) and each seed, it optimises the
# Jastrow factor with the example's optimise.toml (that seed), then samples the kept
# coefficients (jastrow_optimised.toml) again, long, with another seed; it prints the
# energy the optimiser reported for them ("kept" in the record: their closing sample), the
# long run's, and their difference in units of the two error bars combined. An honest
# error bar puts about 95 % of the differences within 2 and nearly all within 3.
#   scripts/run-kept-coefficients-check.sh [MOLECULE ...] [--seeds N] [--long-blocks B] [--threads T]
# Results on this machine are recorded in docs/optimiser-error-bars.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
molecules=()
seeds=4
long_blocks=1000
threads=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --seeds) seeds=${2:?--seeds needs a number}; shift 2 ;;
    --long-blocks) long_blocks=${2:?--long-blocks needs a number}; shift 2 ;;
    --threads) threads=(--threads "${2:?--threads needs a number}"); shift 2 ;;
    *) molecules+=("$1"); shift ;;
  esac
done
[[ ${#molecules[@]} -gt 0 ]] || molecules=(helium lithium-hydride water)

build_release_qmc

printf '%-16s %5s %12s %10s %12s %10s %7s %s\n' molecule seed E_kept error E_long error z kept
for molecule in "${molecules[@]}"; do
  for seed in $(seq 1 "$seeds"); do
    work="$build_root/kept-coefficients/$molecule/seed-$seed"
    rm -rf "$work"
    mkdir -p "$work"
    cp -r "$root/examples/vmc/$molecule/." "$work/"
    # The example's optimisation with this seed (its [sampling] table's seed key).
    sed -i "s/^seed = .*/seed = $seed/" "$work/optimise.toml"
    grep -q "^seed = $seed\$" "$work/optimise.toml" || { echo "no seed key in $molecule's optimise.toml" >&2; exit 2; }
    echo "optimising $molecule with seed $seed" >&2
    (cd "$work" && "$build/jastrow-qmc" optimise.toml --json optimise.json "${threads[@]}" >optimise.txt 2>progress.txt)
    # The kept coefficients sampled long: the optimisation's [sampling] without [optimise],
    # many more blocks, another seed.
    python3 - "$work/optimise.toml" "$work/long.toml" "$long_blocks" "$((1000 + seed))" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
text = text[: text.index("[optimise]")] if "[optimise]" in text else text
text = re.sub(r"^blocks = .*$", f"blocks = {sys.argv[3]}", text, flags=re.M)
text = re.sub(r"^seed = .*$", f"seed = {sys.argv[4]}", text, flags=re.M)
text = text.replace("[jastrow]\n", '[jastrow]\ncoefficients = "jastrow_optimised.toml"\n', 1)
open(sys.argv[2], "w").write(text)
PYTHON
    (cd "$work" && "$build/jastrow-qmc" long.toml --json long.json "${threads[@]}" >long.txt 2>long-progress.txt)
    python3 - "$work/optimise.json" "$work/long.json" "$molecule" "$seed" <<'PYTHON'
import json, math, sys
kept = json.load(open(sys.argv[1]))["kept"]
long = json.load(open(sys.argv[2]))
z = (kept["energy"] - long["energy"]) / math.hypot(kept["energy_error"], long["energy_error"])
which = f"{kept['first_iteration']}-{kept['last_iteration']}"
flags = "" if kept["error_converged"] and long["error_converged"] else " (blocking did not level off)"
print(f"{sys.argv[3]:16s} {sys.argv[4]:>5s} {kept['energy']:12.6f} {kept['energy_error']:10.6f} "
      f"{long['energy']:12.6f} {long['energy_error']:10.6f} {z:7.2f} {which}{flags}")
PYTHON
  done
done
