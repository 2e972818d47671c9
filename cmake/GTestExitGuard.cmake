# Every executable target made after this include runs its tests through
# tests/support/gtest-exit-guard.sh: gtest_discover_tests (discovery and each test) and
# add_test(NAME ... COMMAND <target>) prefix the launcher. A gtest process that ends in the
# middle of a test with status 0 then fails instead of passing. Commands that reach a test
# program through a wrapper (xvfb-run, a script) put ${BRACKLE_GTEST_GUARD} before it.
set(BRACKLE_GTEST_GUARD ${PROJECT_SOURCE_DIR}/tests/support/gtest-exit-guard.sh)
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
  set(CMAKE_TEST_LAUNCHER ${BRACKLE_GTEST_GUARD})
else()
  # Before CMake 3.29 the emulator slot is the launcher that gtest_discover_tests and
  # add_test apply to a target's own executable.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRACKLE_GTEST_GUARD})
endif()
