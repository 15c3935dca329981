#!/usr/bin/env bash
# Four scripts/jastrow-python started at once on a fresh build folder: one builds the
# module while the others wait for it, saying so, and all four print the version. Then
# four more on the built module: none configures again.
#   concurrent_python_builds.sh VERSION
set -euo pipefail
version=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export JASTROW_BUILD_ROOT="$work/build"
export JASTROW_BUILD_JOBS=${JASTROW_BUILD_JOBS:-4}
folder="$JASTROW_BUILD_ROOT/python"

# run_four ROUND: four calls at once, each with its own output files.
run_four() {
  local round=$1 pids=() n
  for n in 1 2 3 4; do
    "$root/scripts/jastrow-python" -c 'import jastrow; print(jastrow.version())' \
      >"$work/$round-$n.out" 2>"$work/$round-$n.err" &
    pids+=($!)
  done
  for n in 1 2 3 4; do
    if ! wait "${pids[$((n - 1))]}"; then
      echo "call $n of the $round round failed; its standard error:" >&2
      cat "$work/$round-$n.err" >&2
      exit 1
    fi
    if [[ "$(cat "$work/$round-$n.out")" != "$version" ]]; then
      echo "call $n of the $round round printed '$(cat "$work/$round-$n.out")', expected '$version'" >&2
      exit 1
    fi
  done
}

run_four fresh
# Whoever waited said so, naming the folder; nothing else was said but the progress of the
# one build (and, on a loaded machine, of a waiting call's check that it is up to date,
# which says so when it takes more than a moment).
waits=$(cat "$work"/fresh-*.err | grep -c "^waiting for another build of $folder\$" || true)
others=$(cat "$work"/fresh-*.err | grep -v -e "^waiting for another build of $folder\$" \
  -e '^configuring the Python module in ' -e '^building the Python module (first time, ' \
  -e '^building the Python module (a rebuild of what changed)$' || true)
if [[ -n "$others" ]]; then
  echo "unexpected standard error of the fresh round:" >&2
  echo "$others" >&2
  exit 1
fi
echo "fresh folder: four calls printed $version, $waits of them waited for the build"

configured=$(stat -c %y "$folder/CMakeCache.txt")
run_four built
if [[ "$(stat -c %y "$folder/CMakeCache.txt")" != "$configured" ]]; then
  echo "a call on the built module configured the folder again" >&2
  exit 1
fi
echo "built module: four calls printed $version without configuring again"
