#!/usr/bin/env bash
# Fails when a C++ source of the project is not formatted with the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard '*.h' '*.cpp' 2>/dev/null || find app platform tests bench tools foundation mission mission_ui heli_mission enemies frontend ads -name '*.h' -o -name '*.cpp' 2>/dev/null)
[[ ${#files[@]} -eq 0 ]] && exit 0
clang-format --dry-run -Werror "${files[@]}"
