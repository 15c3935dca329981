#!/usr/bin/env bash
# The efficiency of a Monte Carlo run at an earlier commit and at the checkout, side by
# side in one run (bench/efficiency_bench.cpp, built against both: it uses only the
# sampler's walkers and run_vmc). Makes the molecules' Molden files with psi4 where they
# are missing, and water's optimised coefficients with the checkout's jastrow-qmc
# (examples/vmc/water/optimise.toml on 4 threads) where they are missing, then runs the
# step timings of both builds one after the other, and the autocorrelation of optimised
# water of both on the threads given.
#
#   bench/efficiency-before-after.sh REV [THREADS]     (THREADS: default 4)
#
# SEEDS (default 4) sets the seeds of optimised water: the run's own autocorrelation
# scatters by some 50 % from seed to seed, the walkers' segments' one by some 3 %.
#
# Writes build/efficiency/before.txt and after.txt, and prints both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:?usage: bench/efficiency-before-after.sh REV [THREADS]}
threads=${2:-4}
seeds=${SEEDS:-4}
jobs=${JASTROW_BUILD_JOBS:-4}
out="$root/build/efficiency"
molecules="$out/molecules"
mkdir -p "$out" "$molecules"
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3  # the system's, which sees Debian's psi4

# The earlier commit's sources, with this checkout's benchmark beside them.
before_src="$out/before-src"
rm -rf "$before_src"
mkdir -p "$before_src"
git -C "$root" archive "$rev" | tar -x -C "$before_src"
cp "$root/bench/efficiency_bench.cpp" "$root/bench/vmc_step_bound.hpp" "$before_src/bench/"
if ! grep -q efficiency_bench "$before_src/bench/CMakeLists.txt"; then
  sed -n '/^# The efficiency of a run/,$p' "$root/bench/CMakeLists.txt" >>"$before_src/bench/CMakeLists.txt"
fi

configure_and_build() {  # SOURCE BUILD TARGETS...
  local src=$1 dir=$2
  shift 2
  cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF -DJASTROW_BUILD_BENCHMARKS=ON \
    -DJASTROW_MPI=OFF -DJASTROW_INSTALL=OFF >"$dir.configure.log" 2>&1
  cmake --build "$dir" -j "$jobs" --target "$@" >"$dir.build.log" 2>&1 || { tail -40 "$dir.build.log"; exit 1; }
}
configure_and_build "$before_src" "$out/before" efficiency_bench
configure_and_build "$root" "$out/after" efficiency_bench jastrow-qmc

[[ -f "$molecules/water-8-cc-pvdz.molden" ]] ||
  "$python" "$root/bench/molecules/make-water-cluster-molden-files.py" "$molecules"
[[ -f "$molecules/anthracene-cc-pvdz.molden" ]] ||
  "$python" "$root/bench/molecules/make-bench-molden-files.py" "$molecules"

optimised="$out/optimise/jastrow_optimised.txt"
if [[ ! -f "$optimised" ]]; then
  mkdir -p "$out/optimise"
  cp "$root/examples/vmc/water/optimise.toml" "$root/examples/vmc/water/h2o.molden" "$out/optimise/"
  # The coefficients in the form of jast_coeffs.txt, which both builds' benchmark reads.
  sed -i 's/^write_coefficients = .*/write_coefficients = "jastrow_optimised.txt"/' "$out/optimise/optimise.toml"
  (cd "$out/optimise" && "$out/after/jastrow-qmc" optimise.toml --threads 4 >optimise.out 2>&1)
fi

for side in before after; do
  echo "== $side ($([[ $side == before ]] && git -C "$root" rev-parse --short "$rev" || echo checkout))" | tee "$out/$side.txt"
  "$out/$side/bench/efficiency_bench" --molecules "$molecules" | tee -a "$out/$side.txt"
done
for side in before after; do
  "$out/$side/bench/efficiency_bench" --molecules /nonexistent --optimised "$optimised" --threads "$threads" --seeds "$seeds" |
    grep '^optimised' | sed "s/^/$side: /" | tee -a "$out/$side.txt"
done
