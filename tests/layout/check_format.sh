#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it with the
# project's .clang-format, and names each such file. The version is pinned:
# another clang-format may lay out the same code differently.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "$formatter is not installed: scripts/setup.sh installs it"
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi

drifted=()
for file in "${files[@]}"; do
  [[ -f "$file" ]] || continue
  if ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
    drifted+=("$file")
  fi
done
if ((${#drifted[@]} > 0)); then
  for file in "${drifted[@]}"; do echo "$file is not as clang-format lays it out: run $formatter -i $file"; done
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
