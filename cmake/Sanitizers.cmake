# BRACKLE_SANITIZE: empty, "address;undefined" or "thread".
set(BRACKLE_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
# A sanitized build finds faults; it is not timed. -O1 is the level the sanitizers advise and
# line tables (-g1) are all their reports need (file and line of every frame): the build
# takes about half the compile time of -O2 -g. Samples are the same bits at any level (no
# FMA contraction, no fast-math: see brackle_exact_fp).
set(BRACKLE_SANITIZE_OPTIMIZE "-O1;-g1" CACHE STRING
  "Optimisation and debug-information options of a sanitized build (after the build type's)")
if(BRACKLE_SANITIZE)
  string(REPLACE ";" "," _san "${BRACKLE_SANITIZE}")
  add_compile_options(${BRACKLE_SANITIZE_OPTIMIZE} -fsanitize=${_san} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_san})
endif()
