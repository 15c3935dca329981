#!/usr/bin/env bash
# Installs what is missing, builds the programs (release configuration) and runs one of
# them on an example input: the fixed system in examples/, or the system of a folder
# examples/NAME/ with its description system.toml.
#   scripts/run-example.sh [jastrow|gradcheck] [NAME]     e.g. scripts/run-example.sh water
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cd "$directory"
if [[ -f system.toml ]]; then
  exec "$build/$program" --system system.toml
fi
exec "$build/$program"
