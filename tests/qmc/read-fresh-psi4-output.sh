#!/usr/bin/env bash
# Runs psi4 on two of the test molecules (make-molden-files.py --into a temporary folder)
# and checks the reader on the files it has just written. Exits 77 (skipped) where psi4
# cannot be imported by the system's python3.
#
#   read-fresh-psi4-output.sh CHECK_PROGRAM
set -euo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! /usr/bin/python3 -c 'import sys; sys.path.insert(0, "/usr/lib/x86_64-linux-gnu"); import psi4' 2>/dev/null; then
  echo "psi4 is not installed: skipped" >&2
  exit 77
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
(cd "$folder" && /usr/bin/python3 "$here/molecules/make-molden-files.py" --into "$folder" lih-6-31gs-cartesian n-cc-pvdz-uhf)
QMC_FRESH_PSI4_DIR=$folder "$check"
