#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan, array index checks on) in
# build/fuzz and runs each for a bounded time from the seed corpus in fuzz/corpus. A crash,
# a leak, a sanitizer report, a failed check of a target or an input that runs longer than
# the timeout fails the run; the input that did it is kept in build/fuzz/findings.
#   scripts/run-fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" fuzz
seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(free_format_reader_fuzz system_description_fuzz jastrow_run_fuzz gradcheck_run_fuzz molden_reader_fuzz)

build="$build_root/fuzz"
lock_build_folder "$build"
configure_build "$build" "the fuzz targets" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DJASTROW_FUZZ=ON -DJASTROW_BOUNDS_CHECKS=ON -DJASTROW_BUILD_TESTS=OFF
run_build "$build" "the fuzz targets" "some minutes" "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings="$build/findings"
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
  case $target in
    free_format_reader_fuzz) seeds="$root/fuzz/corpus/free_format_reader" ;;
    system_description_fuzz) seeds="$root/fuzz/corpus/system_description" ;;
    *_run_fuzz) seeds="$root/fuzz/corpus/program_run" ;;
    molden_reader_fuzz) seeds="$root/fuzz/corpus/molden_reader" ;;  # and the test molecules, below
    *) echo "unknown fuzz target $target" >&2; exit 2 ;;
  esac
  # The run grows a corpus of its own; the seeds in the repository stay as written.
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  echo "fuzzing $target for ${seconds}s"
  more_seeds=()
  [[ $target == molden_reader_fuzz ]] && more_seeds=("$root/tests/qmc/molecules" "$root/tests/qmc/molecules/nwchem")
  if "$build/fuzz/$target" "$corpus" "$seeds" "${more_seeds[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -artifact_prefix="$findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/  $target: /" || true
  else
    echo "$target: FAILED (log: $log)" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
