#!/usr/bin/env bash
# Every C++ file of the repository laid out as .clang-format says: one
# style for a newcomer to follow, checked rather than argued over.
# Run from anywhere: tests/format_check.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "format_check: clang-format is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find app bench core datamgmt db fuzz platform purchasing reports sales stock tests tools -name '*.cpp' -o -name '*.h')
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format_check: run clang-format -i on the files named above" >&2
  exit 1
fi
echo "format_check: ${#files[@]} files follow .clang-format"
