#!/usr/bin/env bash
# Builds and runs every benchmark and writes the figures into docs/: benchmarks.json (the
# default build), orbital-benchmarks.json (the Monte Carlo client's orbitals),
# vmc-benchmarks.txt (its moves, local energies, sweeps and throughput), vmc-ranks.json and
# vmc-ranks.txt (jastrow-qmc's samples per second over 1 to 15 MPI ranks, weak and strong
# scaling, with the seconds spent in the gathers), checkpoint-benchmarks.txt (jastrow-qmc's
# checkpoints: size and write time by walkers), exact-sum-benchmarks.txt (the exact sum of
# doubles of the DMC's sums: an addition beside the plain sum),
# blas-<vendor>.json (one build per BLAS library: the reference BLAS, serial OpenBLAS,
# serial BLIS), peak-memory.json, evaluator-memory.json, summary.json, the plots
# scaling.png, threads.png and evaluator-memory.png, and the tables of
# docs/performance.md, with the sampling step of the committed docs/summary.json beside
# the new one.
#
#   scripts/run-benchmarks.sh           the full run (some minutes)
#   scripts/run-benchmarks.sh --smoke   builds the benchmarks and runs each once at a small
#                                       size, into build/release-test/smoke; docs/ is not touched
#
# Timings are figures to read, never checks: the script fails only when something does not
# build or does not run, or when the long walk of one-electron moves (bench/move_walk_check,
# run by both forms in the release build) disagrees with a full evaluation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
smoke=false
[[ "${1:-}" == "--smoke" ]] && smoke=true

source "$root/scripts/lib/build-folder.sh"
# The full run also needs the other two BLAS libraries and the plotting library.
if $smoke; then
  "$root/scripts/install-deps.sh" tests mpi
else
  "$root/scripts/install-deps.sh" tests comparisons mpi
fi

# The report runs on the system's Python, the one that sees Debian's matplotlib.
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3
cpu_model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed -e 's/^ *//' -e 's/,/;/g' || echo unknown)

# Configures and builds one benchmark build directory, which stays locked for the rest
# of the run; extra CMake arguments follow. The shared library of the package is left
# out: the benchmarks do not use it, and it cannot be linked against a static BLAS built
# without position-independent code (the reference BLAS of Debian).
build() {
  local dir=$1
  shift
  lock_build_folder "$dir"
  configure_build "$dir" "the benchmarks" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF -DJASTROW_INSTALL=OFF \
    -DJASTROW_BUILD_BENCHMARKS=ON "$@"
  run_build "$dir" "the benchmarks in $(shown_path "$dir")" "some minutes"
}

# The BLAS library a build found, from the message of its configure (the cache keeps no
# other record of the vendor's choice).
blas_of() { grep -m1 '^-- BLAS (' "$1/configure.log" | sed -e 's/^-- BLAS //' -e 's/,/;/g'; }

# The benchmarks of the default build run from the release build of everything, which
# the release test suite and the package check share.
main="$release_test_folder"
build_release_test
"$main/bench/move_walk_check"
# jastrow-qmc with MPI, for the runs over ranks (bench/vmc_ranks_scaling.py).
ranks_build="$build_root/release-mpi"
lock_build_folder "$ranks_build"
configure_build "$ranks_build" "jastrow-qmc with MPI" "${release_mpi_arguments[@]}"
run_build "$ranks_build" "jastrow-qmc with MPI" "about a minute" jastrow-qmc
ranks_scaling=("$python" "$root/bench/vmc_ranks_scaling.py" --program "$ranks_build/jastrow-qmc"
  --molden "$root/examples/vmc/water/h2o.molden")

# The figures committed before this run: the report shows their sampling step beside this
# run's.
before=()
committed="$main/committed-summary.json"
if git -C "$root" show HEAD:docs/summary.json >"$committed" 2>/dev/null; then
  before=(--before "$committed" --before-label "committed at $(git -C "$root" rev-parse --short HEAD)")
fi

if $smoke; then
  out="$main/smoke"
  mkdir -p "$out"
  "$main/bench/jastrow_benchmarks" --smoke --benchmark_min_time=0 \
    --benchmark_context=cpu_model="$cpu_model" --benchmark_context=blas="$(blas_of "$main")" \
    --benchmark_out="$out/benchmarks.json" --benchmark_out_format=json >"$out/benchmarks.txt"
  "$main/bench/qmc_orbital_benchmarks" --benchmark_min_time=0 >"$out/orbital-benchmarks.txt"
  "$main/bench/vmc_bench" --smoke >"$out/vmc-benchmarks.txt"
  "$main/bench/qmc_exact_sum_benchmarks" --benchmark_min_time=0 >"$out/exact-sum-benchmarks.txt"
  "${ranks_scaling[@]}" --smoke --out "$out/vmc-ranks.json" >"$out/vmc-ranks.txt"
  if [[ -x "$main/bench/checkpoint_bench" ]]; then
    "$main/bench/checkpoint_bench" --smoke "$out" >"$out/checkpoint-benchmarks.txt"
  fi
  echo "[$("$main/bench/peak_memory" 20)]" >"$out/peak-memory.json"
  echo "[$("$main/bench/evaluator_memory" 20)]" >"$out/evaluator-memory.json"
  "$python" "$root/bench/report.py" "$out" --no-plot "${before[@]}" >"$out/figures.md"
  echo "smoke run of the benchmarks: ok ($out)"
  exit 0
fi

docs="$root/docs"
mkdir -p "$docs"
"$main/bench/jastrow_benchmarks" \
  --benchmark_context=cpu_model="$cpu_model" --benchmark_context=blas="$(blas_of "$main")" \
  --benchmark_out="$docs/benchmarks.json" --benchmark_out_format=json

# The orbitals of the Monte Carlo client: water, and benzene and anthracene where psi4 can
# make their files (once per build folder).
if [[ ! -f "$main/bench/molecules/benzene-cc-pvdz.molden" ]]; then
  "$python" "$root/bench/molecules/make-bench-molden-files.py" "$main/bench/molecules" ||
    echo "psi4 could not make the benchmark molecules: water only" >&2
fi
"$main/bench/qmc_orbital_benchmarks" --benchmark_context=cpu_model="$cpu_model" \
  --benchmark_out="$docs/orbital-benchmarks.json" --benchmark_out_format=json
# The Monte Carlo client's moves, local energies, sweeps and throughput on the same molecules.
"$main/bench/vmc_bench" | tee "$docs/vmc-benchmarks.txt"
# The exact sum of doubles: an addition, beside the plain sum, and the digits of a sum over ranks.
"$main/bench/qmc_exact_sum_benchmarks" | tee "$docs/exact-sum-benchmarks.txt"
# jastrow-qmc over MPI ranks (docs/performance.md, "Walkers over MPI ranks").
"${ranks_scaling[@]}" --out "$docs/vmc-ranks.json" | tee "$docs/vmc-ranks.txt"
# The checkpoints of jastrow-qmc (where HDF5 is found), written in the build folder.
if [[ -x "$main/bench/checkpoint_bench" ]]; then
  "$main/bench/checkpoint_bench" "$main" | tee "$docs/checkpoint-benchmarks.txt"
fi

memory="["
for nelec in 10 20 50 100 200 500 1000; do
  memory+=$("$main/bench/peak_memory" "$nelec")
  [[ $nelec != 1000 ]] && memory+=","
done
echo "$memory]" >"$docs/peak-memory.json"

# Memory per evaluator, one process per size (the high-water mark is the process's).
memory="["
for nelec in 10 20 50 100 200 500 1000 2000; do
  memory+=$("$main/bench/evaluator_memory" "$nelec")
  [[ $nelec != 2000 ]] && memory+=","
done
echo "$memory]" >"$docs/evaluator-memory.json"

# One build per BLAS library. Debian's plain libblas.a is whichever BLAS the alternatives
# system points at, so the reference BLAS is named by its own path.
for vendor in Generic OpenBLAS FLAME; do
  dir="$build_root/bench-$vendor"
  if [[ $vendor == Generic ]]; then
    build "$dir" -DBLA_VENDOR=Generic -DBLAS_LIBRARIES=/usr/lib/x86_64-linux-gnu/blas/libblas.a
  else
    build "$dir" -DBLA_VENDOR="$vendor"
  fi
  "$dir/bench/jastrow_benchmarks" --benchmark_filter='^(Dgemm|EndToEnd|Form/factor_een_blas|MatrixProducts)' \
    --benchmark_context=cpu_model="$cpu_model" --benchmark_context=blas="$(blas_of "$dir")" \
    --benchmark_out="$docs/blas-$vendor.json" --benchmark_out_format=json
done

"$python" "$root/bench/report.py" "$docs" --markdown "$docs/performance.md" "${before[@]}"
echo "figures written to $docs"
