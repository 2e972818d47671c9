#!/bin/sh
# Runs a test program (usually a gtest one) and fails when it ended before its tests were
# done, whatever its exit status: gtest creates TEST_PREMATURE_EXIT_FILE when its tests start
# and removes it when they have all run, so a file left behind means the process ended in
# the middle (exit() in the code under test, a thread ending the process). A program that
# never creates the file is judged by its exit status alone.
# usage: gtest-exit-guard.sh PROGRAM [ARGS...]
marker=$(mktemp "${TMPDIR:-/tmp}/brackle-gtest-run.XXXXXX") || exit 1
rm -f "$marker"
TEST_PREMATURE_EXIT_FILE=$marker "$@"
status=$?
if [ -e "$marker" ]; then
  rm -f "$marker"
  echo "gtest-exit-guard: $1 ended before its tests finished (exit status $status)" >&2
  [ "$status" -eq 0 ] && status=1
fi
# A death by signal is passed on as one, so ctest reports it as such.
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  trap - "$((status - 128))" 2>/dev/null
  kill -"$((status - 128))" $$
fi
exit "$status"
