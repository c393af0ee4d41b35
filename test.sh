#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (and the threaded ones under ThreadSanitizer), and runs every unit
# and scenario test. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --with-tests || exit 1

passed=0
failed=0
if ! tools/check-format.sh; then
  echo "format check failed: run tools/format.sh" >&2
  failed=$((failed + 1))
fi

# Runs ctest in a build folder and adds its counts to the totals.
run_suite() {
  local dir=$1
  local log=$dir/ctest.log
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"
  local line
  line=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z "$line" ]]; then
    failed=$((failed + 1))
    return
  fi
  local bad total
  bad=$(awk '{print $1}' <<<"$line")
  total=$(awk '{print $6}' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1"

for preset in asan tsan; do
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    echo "the $preset build failed" >&2
    failed=$((failed + 1))
    continue
  fi
  run_suite "build/$preset"
done

echo
echo "$passed passed, $failed failed"
[[ "$failed" -eq 0 ]]
