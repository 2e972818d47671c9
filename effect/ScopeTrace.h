#pragma once

#include <span>

// The trace the editor shows: every fourth sample of the ring's older half, so
// kScopePoints points cover the newest kScopeSize / 2 samples, oldest first. Reads are
// lock-free and may mix samples of two neighbouring blocks. `Ring` is the effect class (or
// anything with its ScopeSample, ScopeWritePos and sizes).
template <typename Ring>
void PickScopeTrace(const Ring& ring, std::span<float, Ring::kScopePoints> trace)
{
  static_assert(Ring::kScopePoints * 4 == Ring::kScopeSize / 2);
  const int start = ring.ScopeWritePos() ^ (Ring::kScopeSize / 2);
  for (int k = 0; k < Ring::kScopePoints; ++k)
    trace[static_cast<std::size_t>(k)] = ring.ScopeSample(start + 4 * k);
}
