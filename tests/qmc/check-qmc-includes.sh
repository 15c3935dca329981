#!/usr/bin/env bash
# The Monte Carlo client is a client of the library's public face: its sources include the
# standard library, <jastrow/...> and its own "qmc/..." headers, and nothing else of the
# project. Prints every other include and fails if there is one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
others=$(grep -rnE '^\s*#\s*include\s*[<"]' "$root/qmc" --include='*.hpp' --include='*.cpp' |
         grep -vE '#\s*include\s*(<jastrow/[^>]+>|"qmc/[^"]+"|<[a-z_]+>)' || true)
if [[ -n "$others" ]]; then
  echo "includes beyond the public face:" >&2
  echo "$others" >&2
  exit 1
fi
