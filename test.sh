#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (and the threaded ones under ThreadSanitizer), runs every unit
# and scenario test, then gives each reader's fuzzer a short run. Ends with "N passed, N failed".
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
  # The Debian package of the game, which the install test unpacks and runs.
  if [[ "$preset" == asan ]] && ! (cd build/asan && cpack -G DEB >cpack.log 2>&1); then
    echo "building the Debian package failed (see build/asan/cpack.log)" >&2
    failed=$((failed + 1))
  fi
  run_suite "build/$preset"
done

# A short run of each fuzzer from its seeds (docs/reliability.md has the long runs); a crash,
# leak or sanitizer report counts as one failure.
run_fuzzer() {
  local name=$1
  shift
  local corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  if "build/fuzz/tests/fuzz/${name}_fuzz" -max_total_time="${LW_FUZZ_SECONDS:-20}" \
      -rss_limit_mb=4096 -artifact_prefix=build/fuzz/ "$corpus" "$@" >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: ok"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED (see build/fuzz/$name.log; the input is in build/fuzz/)" >&2
    tail -n 30 "build/fuzz/$name.log" >&2
    failed=$((failed + 1))
  fi
}
if cmake --preset fuzz >/dev/null && cmake --build --preset fuzz; then
  run_fuzzer scene_loader content/scenes content/templates content/resources/Prefabs
  run_fuzzer settings content/ads
  run_fuzzer save_slots tests/fuzz/seeds/save_slots
  run_fuzzer prefs tests/fuzz/seeds/prefs
  run_fuzzer scenario tests/scenarios
else
  echo "the fuzz build failed" >&2
  failed=$((failed + 1))
fi

echo
echo "$passed passed, $failed failed"
[[ "$failed" -eq 0 ]]
