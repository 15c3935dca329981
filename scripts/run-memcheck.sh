#!/usr/bin/env bash
# Builds both programs (optimised, with debug information) and runs each under valgrind
# memcheck: on the example input, and on input that stops the run (a missing file, a
# value that is not a number). Any memory error and any leak of any kind, still-reachable
# blocks included, fails the run. The build is for baseline x86-64: valgrind does not
# decode AVX-512 instructions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" memcheck
build="$build_root/memcheck"
lock_build_folder "$build"
configure_build "$build" "the programs for valgrind" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJASTROW_BUILD_TESTS=OFF \
  -DJASTROW_BUILD_BENCHMARKS=OFF -DJASTROW_WIDE_VECTORS=OFF
run_build "$build" "the programs for valgrind" "about a minute" jastrow gradcheck

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs="$work/inputs"
mkdir -p "$inputs/example" "$inputs/missing_file" "$inputs/not_a_number"
cp "$root"/examples/*.txt "$inputs/example/"
cp "$root"/examples/*.txt "$inputs/not_a_number/"
sed -i '4s/^.*$/ 0.7634  -0.61o2   1.4529/' "$inputs/not_a_number/elec_coord.txt"
sed -i '2s/^.*$/ 0.5000   1.1870   0.03x42  -0.0061   0.0012   0.0002/' "$inputs/not_a_number/jast_coeffs.txt"

status=0
for program in jastrow gradcheck; do
  for input in example missing_file not_a_number; do
    expected_exit=1
    [[ $input == example ]] && expected_exit=0
    log="$work/$program-$input.valgrind"
    set +e
    (cd "$inputs/$input" && valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
        --show-leak-kinds=all --errors-for-leak-kinds=all --track-origins=yes \
        --log-file="$log" \
        "$build/$program" >"$work/stdout" 2>"$work/stderr")
    exit_status=$?
    set -e
    if [[ $exit_status -ne $expected_exit ]]; then
      echo "memcheck: $program on $input: exit status $exit_status, expected $expected_exit" >&2
      cat "$log" "$work/stderr" >&2
      status=1
    else
      echo "memcheck: $program on $input: $(grep -E 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== //')"
    fi
  done
done
exit $status
