#pragma once

#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRACKLE_HAVE_CALLGRIND 1
#endif

// Instruction counts without timing: under callgrind (started with --collect-atstart=no),
// Counted() runs `settle` blocks, then counts `blocks` calls of block() (prepare() before each
// is not counted) and writes them as one profile dump named `name`, which
// bench/vst3/count_instructions.py turns into instructions per frame. Outside callgrind the
// blocks just run.
template <typename Prepare, typename Block>
void Counted(const std::string& name, int settle, int blocks, Prepare&& prepare, Block&& block)
{
  for (int i = 0; i < settle; ++i)
  {
    prepare();
    block();
  }
#if defined(BRACKLE_HAVE_CALLGRIND)
  CALLGRIND_ZERO_STATS;
#endif
  for (int i = 0; i < blocks; ++i)
  {
    prepare();
#if defined(BRACKLE_HAVE_CALLGRIND)
    CALLGRIND_TOGGLE_COLLECT;
#endif
    block();
#if defined(BRACKLE_HAVE_CALLGRIND)
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }
#if defined(BRACKLE_HAVE_CALLGRIND)
  CALLGRIND_DUMP_STATS_AT(name.c_str());
#else
  (void)name;
#endif
}
