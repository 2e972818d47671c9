#pragma once

// Counts heap allocations (operator new, and malloc and friends), and mutex locks, made on
// the calling thread while a probe is alive. Replaces the allocation functions and
// pthread_mutex_lock for the whole process, the dlopened module included; in sanitizer
// builds only operator new is counted (the sanitizers own the C library functions).
namespace vst3test
{
struct ProbeCounts
{
  int allocations = 0;
  int locks = 0;
  // Where the first one came from (symbol and module, when known).
  const void* firstAllocationCaller = nullptr;
  const void* firstLockCaller = nullptr;
  // The callers of the first allocations, in order.
  static constexpr int kCallers = 32;
  const void* allocationCallers[kCallers] = {};
};

class AudioThreadProbe
{
public:
  AudioThreadProbe();
  ~AudioThreadProbe();
  AudioThreadProbe(const AudioThreadProbe&) = delete;
  AudioThreadProbe& operator=(const AudioThreadProbe&) = delete;
  ProbeCounts Counts() const;
  static bool CountsLibc();
  static bool CountsLocks();
};

// "symbol (module)" for a code address.
const char* DescribeCaller(const void* address);
} // namespace vst3test
