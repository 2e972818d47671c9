#!/usr/bin/env bash
# The exit guard on the probe: a test that ends the process mid-test fails even with status
# 0, passing and failing tests keep their status, a signal stays a signal. Then every gtest
# case that ctest knows in BUILD_DIR runs through the guard.
# usage: check-exit-guard.sh GUARD PROBE BUILD_DIR
set -uo pipefail
guard=$1 probe=$2 build=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# filter | exit status expected ("nonzero" for any failure) | guard message expected
cases=(
  "Passes|0|no"
  "Fails|1|no"
  "ExitsWithZero|nonzero|yes"
  "EndsWithUnderscoreExitZero|nonzero|yes"
  "AThreadExitsWithZero|nonzero|yes"
  "Aborts|134|yes"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want message <<<"$c"
  out=$("$guard" "$probe" --gtest_filter="ExitProbe.$name" 2>&1)
  status=$?
  if [ "$want" = nonzero ]; then
    [ "$status" -ne 0 ] || fail "$name: exit status 0, expected a failure"
  else
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
  fi
  if grep -q "ended before its tests finished" <<<"$out"; then
    [ "$message" = yes ] || fail "$name: the guard reports an early end"
  else
    [ "$message" = no ] || fail "$name: the guard does not report the early end"
  fi
done
# The premise: without the guard the early end reads as a pass.
"$probe" --gtest_filter=ExitProbe.ExitsWithZero >/dev/null 2>&1 ||
  fail "the probe's exit(0) mid-test already fails without the guard"

# Every registered gtest case (a --gtest_filter in its command) is run through the guard.
unguarded=$(cd "$build" && ctest -N --show-only=json-v1 | python3 -c '
import json, sys
guard = sys.argv[1]
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command", [])
    if any(a.startswith("--gtest_filter=") for a in cmd) and guard not in cmd:
        print(t["name"])
' "$guard")
[ -z "$unguarded" ] || fail "gtest cases not run through the guard: $(head -5 <<<"$unguarded" | tr '\n' ' ')"

[ "$failures" -eq 0 ] && echo "exit guard: all cases behave"
exit $((failures > 0))
