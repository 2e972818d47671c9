# brackle_fuzz_target(NAME SOURCES... LIBS ...)
# With BRACKLE_FUZZ (clang) the target is a libFuzzer binary. Otherwise it links a
# replay driver and a test replays the seed corpus in fuzz/corpus/NAME.
function(brackle_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support)
  brackle_warnings(${name})
  if(BRACKLE_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  endif()
  if(BRACKLE_TESTS)
    add_test(NAME fuzz_replay_${name}
      COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endfunction()
