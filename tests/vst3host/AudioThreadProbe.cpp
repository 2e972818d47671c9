/*
 * Stands in for the process's allocation functions and, when BRACKLE_PROBE_LIBC is set, for
 * pthread_mutex_lock too. Each allocating replacement notes its return address and then hands the
 * request to the real allocator. The probe object holds no data itself: it switches thread-local
 * counting on and off, and Counts() copies the thread's current totals.
 */
#include "AudioThreadProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#ifndef BRACKLE_PROBE_LIBC
#define BRACKLE_PROBE_LIBC 0
#endif

namespace
{
// State belongs to the thread, not to a probe, so use one probe at a time per thread: an inner one
// would clear the counts and its destructor would end counting for the outer one.
thread_local bool tCounting = false;
thread_local vst3test::ProbeCounts tCounts;

// Runs inside the allocator, so it must not allocate. The total keeps growing after the caller
// list is full: 40 allocations fill slots 0 to 31 and still count as 40.
inline void NoteAllocation(const void* caller)
{
  if (!tCounting) return;
  if (tCounts.allocations < vst3test::ProbeCounts::kCallers)
    tCounts.allocationCallers[tCounts.allocations] = caller;
  if (tCounts.allocations++ == 0) tCounts.firstAllocationCaller = caller;
}
} // namespace

namespace vst3test
{
AudioThreadProbe::AudioThreadProbe()
{
  tCounts = {};
  tCounting = true;
}
AudioThreadProbe::~AudioThreadProbe()
{
  tCounting = false;
}
ProbeCounts AudioThreadProbe::Counts() const
{
  return tCounts;
}
bool AudioThreadProbe::CountsLibc()
{
  return BRACKLE_PROBE_LIBC;
}
bool AudioThreadProbe::CountsLocks()
{
  return BRACKLE_PROBE_LIBC;
}

// The text lives in a per-thread buffer that the next call overwrites, so copy it to keep it. A
// symbol or module that dladdr cannot name becomes "?".
const char* DescribeCaller(const void* address)
{
  static thread_local char text[512];
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return "unknown";
  std::snprintf(text, sizeof text, "%s (%s)", info.dli_sname ? info.dli_sname : "?",
                info.dli_fname ? info.dli_fname : "?");
  return text;
}
} // namespace vst3test

// --- operator new, counted in every build ------------------------------------------------

#if !BRACKLE_PROBE_LIBC
#define PROBE_MALLOC std::malloc
#define PROBE_FREE std::free
#else
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);
// Going straight to glibc's own entry points keeps one operator new from being counted a second
// time by the malloc replacement below.
#define PROBE_MALLOC __libc_malloc
#define PROBE_FREE __libc_free
#endif

void* operator new(std::size_t size)
{
  NoteAllocation(__builtin_return_address(0));
  // malloc(0) may return null, which would look like a failure here, so an empty request asks for
  // one byte.
  if (void* p = PROBE_MALLOC(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
  NoteAllocation(__builtin_return_address(0));
  if (void* p = PROBE_MALLOC(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  NoteAllocation(__builtin_return_address(0));
  return PROBE_MALLOC(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  NoteAllocation(__builtin_return_address(0));
  return PROBE_MALLOC(size ? size : 1);
}
void operator delete(void* p) noexcept
{
  PROBE_FREE(p);
}
void operator delete[](void* p) noexcept
{
  PROBE_FREE(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  PROBE_FREE(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  PROBE_FREE(p);
}

// --- the C library, only without sanitizers -----------------------------------------------

#if BRACKLE_PROBE_LIBC
extern "C"
{
  void* malloc(size_t size)
  {
    NoteAllocation(__builtin_return_address(0));
    return __libc_malloc(size);
  }
  void* calloc(size_t count, size_t size)
  {
    NoteAllocation(__builtin_return_address(0));
    return __libc_calloc(count, size);
  }
  void* realloc(void* p, size_t size)
  {
    // Counted on every call, even when the block could be resized in place.
    NoteAllocation(__builtin_return_address(0));
    return __libc_realloc(p, size);
  }
  void* memalign(size_t alignment, size_t size)
  {
    NoteAllocation(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
  }
  void* aligned_alloc(size_t alignment, size_t size)
  {
    NoteAllocation(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
  }
  int posix_memalign(void** out, size_t alignment, size_t size)
  {
    NoteAllocation(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    // The error is the return value, and *out is left alone on failure.
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
  }
  void free(void* p)
  {
    __libc_free(p);
  }

  using LockFunc = int (*)(pthread_mutex_t*);
  // No function-local static: its guard may itself take a mutex.
  static LockFunc gRealLock = nullptr;
  static LockFunc RealLock()
  {
    // Two threads may both find null and look the function up; they store the same address, so the
    // race does no harm.
    LockFunc real = __atomic_load_n(&gRealLock, __ATOMIC_ACQUIRE);
    if (!real)
    {
      // RTLD_NEXT skips the definition below, which would otherwise call itself.
      real = reinterpret_cast<LockFunc>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
      __atomic_store_n(&gRealLock, real, __ATOMIC_RELEASE);
    }
    return real;
  }
  int pthread_mutex_lock(pthread_mutex_t* mutex)
  {
    // Counted before the lock is taken, whether or not the mutex is contended.
    if (tCounting && tCounts.locks++ == 0) tCounts.firstLockCaller = __builtin_return_address(0);
    return RealLock()(mutex);
  }
}

namespace
{
// Resolve the real lock before any test runs, so the lookup itself is never counted.
const bool kLockResolved = RealLock() != nullptr;
} // namespace
#endif
