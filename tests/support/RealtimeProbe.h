#pragma once

// Counts, on the calling thread only, the heap and lock calls made while a probe is open.
// Linking RealtimeProbe.cpp into a test binary replaces the global operator new and delete
// (every variant), the malloc family and pthread_mutex_lock/trylock and the rwlock locks;
// in sanitizer builds the sanitizer owns malloc and the locks, so only operator new and
// delete are counted there (MallocAndLocksCounted() tells which).
struct RealtimeCounts
{
  long allocations = 0;
  long deallocations = 0;
  long locks = 0;
};

class RealtimeProbe
{
public:
  RealtimeProbe();
  ~RealtimeProbe();
  RealtimeProbe(const RealtimeProbe&) = delete;
  RealtimeProbe& operator=(const RealtimeProbe&) = delete;

  // Counts since construction; counting stops at the first call.
  RealtimeCounts Stop();

  static bool MallocAndLocksCounted();
};
