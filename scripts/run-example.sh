#!/usr/bin/env bash
# Installs what the build needs, builds the programs (release configuration, in
# build/release: jastrow, gradcheck and the Monte Carlo program jastrow-qmc) and runs
# jastrow or gradcheck on an example input: the fixed system in examples/, or the system of
# a folder examples/NAME/ with its description system.toml. It says on standard error which
# example it runs; standard output is the program's.
#   scripts/run-example.sh [jastrow|gradcheck] [NAME]     e.g. scripts/run-example.sh water
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
program=jastrow
example=""
for argument in "$@"; do
  case $argument in
    jastrow|gradcheck) program=$argument ;;
    *) example=$argument ;;
  esac
done
directory="$root/examples${example:+/$example}"
if [[ ! -d "$directory" ]]; then
  echo "run-example.sh: no example '$example' in examples/" >&2
  exit 2
fi
"$root/scripts/install-deps.sh" build
build="$build_root/release"
lock_build_folder "$build"
configure_build "$build" "the programs" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF \
  -DJASTROW_BUILD_BENCHMARKS=OFF
run_build "$build" "the programs" "about two minutes" jastrow gradcheck jastrow-qmc
unlock_build_folder
cd "$directory"
if [[ -f system.toml ]]; then
  echo "run-example.sh: $program on $(shown_path "$directory")/ (its system.toml)" >&2
  exec "$build/$program" --system system.toml
fi
echo "run-example.sh: $program on $(shown_path "$directory")/ (the fixed system)" >&2
exec "$build/$program"
