#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every unit and scenario test. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --with-tests || exit 1

failed_steps=0
if ! tools/check-format.sh; then
  echo "format check failed: run tools/format.sh" >&2
  failed_steps=$((failed_steps + 1))
fi

cmake --preset asan >/dev/null || exit 1
cmake --build --preset asan || exit 1

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
log=build/asan/ctest.log
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"

passed=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | awk '{print $6 - $1}')
failed=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | awk '{print $1}')
if [[ -z "$passed" ]]; then
  passed=0
  failed=1
fi
failed=$((failed + failed_steps))
echo
echo "$passed passed, $failed failed"
[[ "$failed" -eq 0 ]]
