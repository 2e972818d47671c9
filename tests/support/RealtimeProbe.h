#pragma once

// Counts, on the calling thread only, the heap and lock calls made while a probe is open.
// Linking RealtimeProbe.cpp into a test executable (once: the replacements are per
// executable) replaces the global operator new and delete (every variant), the malloc family
// and pthread_mutex_lock/trylock and the rwlock locks. Executables that dlopen a module are
// linked with ENABLE_EXPORTS, so the module's calls end here too. In sanitizer builds the
// sanitizer owns malloc, so only operator new and delete and the locks are counted there
// (MallocCounted() tells which).
struct RealtimeCounts
{
  long allocations = 0;
  long deallocations = 0;
  long locks = 0;
  // Counted by RunWithoutSystemCalls only; the number of the first one (-1 for none).
  long systemCalls = 0;
  long firstSystemCall = -1;
  // Where the first ones came from (see DescribeCaller).
  const void* firstAllocationCaller = nullptr;
  const void* firstLockCaller = nullptr;
  const void* firstSystemCallCaller = nullptr;
  static constexpr int kCallers = 32;
  const void* allocationCallers[kCallers] = {};
};

class RealtimeProbe
{
public:
  RealtimeProbe();
  ~RealtimeProbe();
  RealtimeProbe(const RealtimeProbe&) = delete;
  RealtimeProbe& operator=(const RealtimeProbe&) = delete;

  // Counts since construction, counting on.
  RealtimeCounts Counts() const;
  // Counts since construction; counting stops at the first call.
  RealtimeCounts Stop();

  static bool MallocCounted();
  static constexpr bool LocksCounted() { return true; }
};

// "symbol (module)" for a code address, "unknown" for none; the text lives until the next
// call on the same thread. Allocates: call it with no probe open.
const char* DescribeCaller(const void* address);
