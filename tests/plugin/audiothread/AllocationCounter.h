#pragma once

#include <cstdint>

// Counts heap allocations (every form of operator new) and mutex locks
// (pthread_mutex_lock, which std::mutex and most locks end in) made by the calling thread
// while a CountingScope is alive on it. Linked into its own test executable, since it
// replaces the global operator new.
struct AllocationCounts
{
  uint64_t allocations = 0;
  uint64_t locks = 0;
};

class CountingScope
{
public:
  CountingScope();
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;

  AllocationCounts Counts() const;

private:
  AllocationCounts mAtStart;
};
