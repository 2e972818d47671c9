# Strict warnings for the project's own code; third-party code gets its own flags.
function(brackle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Werror)
endfunction()

# Sample-exact DSP: no contraction into FMA, no fast-math, so every compiler and CPU
# (and every sanitizer build) produces identical samples.
function(brackle_exact_fp target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()
