#!/usr/bin/env bash
# Installs the package into a fresh prefix and builds, outside the tree, the consumers in
# tests/consumers/ against it (C++ through find_package, C through pkg-config) and imports
# the installed Python module, then runs
# each on the water example and holds its J against the jastrow program's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/build-folder.sh"
"$root/scripts/install-deps.sh" tests
# The package is the release build that the release test suite runs in (after
# scripts/run-tests.sh Release, only installed here).
build="$release_test_folder"
work="$build_root/package-check"
# The release build's lock covers the check's own folder too: one check at a time.
build_release_test
rm -rf "$work"
mkdir -p "$work"
quietly "$work/install.log" "installing the package into $(shown_path "$work/prefix")" \
  cmake --install "$build" --prefix "$work/prefix"

example="$root/examples/water"
expected=$(cd "$example" && "$work/prefix/bin/jastrow" --system system.toml | sed -n 's/^ J = J_ee + J_en + J_een = *//p')

check() {  # check NAME OUTPUT: the consumer's J is the program's, to the last digit
  local name=$1 output=$2
  local j
  j=$(sed -n 's/.*J = \([^,]*\),.*/\1/p' <<<"$output")
  if ! python3 -c "import sys; sys.exit(0 if float('$j') == float('$expected') else 1)"; then
    echo "$name: J = $j, the program printed $expected" >&2
    exit 1
  fi
  echo "$name: $output"
}

cmake -S "$root/tests/consumers/cpp" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cpp" >/dev/null
check "C++ consumer (find_package)" "$("$work/cpp/cpp_consumer" "$example" system.toml)"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
mkdir -p "$work/c"
# shellcheck disable=SC2046  # pkg-config's flags are separate words
cc -std=c99 -Wall -Wextra -o "$work/c/c_consumer" "$root/tests/consumers/c/main.c" $(pkg-config --cflags --libs jastrow) \
  -Wl,-rpath,"$(pkg-config --variable=libdir jastrow)"
check "C consumer (pkg-config)" "$("$work/c/c_consumer" "$example" system.toml)"

site_packages=$(find "$work/prefix" -type d -name site-packages | head -n 1)
if [[ -z "$site_packages" ]]; then
  echo "the Python module was not installed" >&2
  exit 1
fi
python_output=$(cd "$work" && PYTHONPATH="$site_packages" /usr/bin/python3 -c "
import jastrow, sys
system, positions = jastrow.read_system(sys.argv[1], system='system.toml')
ev = jastrow.Evaluator(system)
ev.set_positions(positions)
r = ev.evaluate()
print(f'jastrow {jastrow.version()}: J = {r.total!r}, exp(J) = {r.factor!r}')
" "$example")
check "Python module (installed)" "$python_output"
