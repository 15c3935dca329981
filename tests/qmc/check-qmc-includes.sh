#!/usr/bin/env bash
# The Monte Carlo client is a client of the library's public face: its sources (and those
# of jastrow-qmc) include the standard and C libraries, Random123, HDF5 (the checkpoints'
# file), <jastrow/...>, the project's mended third-party headers "external/..." and the
# client's own "qmc/..." headers, and nothing else of the project. Prints every other
# include and fails if there is one. (Its include path, qmc/CMakeLists.txt, holds nothing
# else either.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
others=$(grep -rnE '^\s*#\s*include\s*[<"]' "$root/qmc" "$root/programs/jastrow-qmc.cpp" --include='*.hpp' \
           --include='*.cpp' |
         grep -vE '#\s*include\s*(<jastrow/[^>]+>|"qmc/[^"]+"|"external/[^"]+"|<Random123/[^>]+>|<hdf5\.h>|<[a-z_]+(\.h)?>)' ||
         true)
if [[ -n "$others" ]]; then
  echo "includes beyond the public face:" >&2
  echo "$others" >&2
  exit 1
fi
