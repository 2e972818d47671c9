/*
 * Replaces the executable's allocation and lock functions with versions that first add to
 * thread-local counts and then hand the call on. A probe's constructor clears the counts of its
 * thread and opens counting; Stop or the destructor closes it, and the counts stay until the next
 * probe there. Operator new and delete share a few helpers that end in the raw allocator, below
 * the counted malloc, so one new is one count. Probes on a thread share this one state, so they
 * must not nest: an inner one clears the outer one's counts and ends its counting.
 */
#include "RealtimeProbe.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRACKLE_PROBE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRACKLE_PROBE_SANITIZED 1
#endif
#endif

#if !defined(BRACKLE_PROBE_SANITIZED)
// glibc's own entry points: the replacements need no dlsym (which itself allocates), and
// operator new reaching them directly is counted once.
extern "C"
{
  void* __libc_malloc(std::size_t);
  void* __libc_calloc(std::size_t, std::size_t);
  void* __libc_realloc(void*, std::size_t);
  void* __libc_memalign(std::size_t, std::size_t);
  void* __libc_valloc(std::size_t);
  void* __libc_pvalloc(std::size_t);
  void __libc_free(void*);
}
#endif

namespace
{
// Constant-initialised thread-locals of the executable: reading them allocates nothing.
thread_local bool tCounting = false;
thread_local RealtimeCounts tCounts;

// Runs inside malloc itself, so it must not allocate. The count before the increment is the slot:
// with kCallers at 32, the first 32 callers fill slots 0 to 31, and the 33rd is counted but not
// stored.
void CountAllocation(const void* caller)
{
  if (!tCounting) return;
  if (tCounts.allocations < RealtimeCounts::kCallers)
    tCounts.allocationCallers[tCounts.allocations] = caller;
  if (tCounts.allocations++ == 0) tCounts.firstAllocationCaller = caller;
}

// Releasing null frees nothing and is left out of the count.
void CountDeallocation(void* memory)
{
  if (tCounting && memory) ++tCounts.deallocations;
}

void CountLock(const void* caller)
{
  if (tCounting && tCounts.locks++ == 0) tCounts.firstLockCaller = caller;
}

void* RawAllocate(std::size_t size, std::size_t alignment) noexcept
{
  // Operator new must return a non-null pointer even for size zero, while malloc(0) may return
  // null.
  if (size == 0) size = 1;
#if defined(BRACKLE_PROBE_SANITIZED)
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* memory = nullptr;
  return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
#else
  // malloc already aligns for max_align_t. Where that is 16, a request for 16 goes to malloc and
  // one for 64 to memalign.
  if (alignment <= alignof(std::max_align_t)) return __libc_malloc(size);
  return __libc_memalign(alignment, size);
#endif
}

// One release serves plain and aligned blocks, since free takes both. That is why the delete
// operators can drop their size and alignment arguments.
void RawRelease(void* memory) noexcept
{
#if defined(BRACKLE_PROBE_SANITIZED)
  std::free(memory);
#else
  __libc_free(memory);
#endif
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment, const void* caller)
{
  // Counted before the attempt, so an allocation that fails is in the count too.
  CountAllocation(caller);
  if (void* memory = RawAllocate(size, alignment)) return memory;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size, std::size_t alignment, const void* caller) noexcept
{
  CountAllocation(caller);
  return RawAllocate(size, alignment);
}

void Release(void* memory) noexcept
{
  CountDeallocation(memory);
  RawRelease(memory);
}
} // namespace

RealtimeProbe::RealtimeProbe()
{
  tCounts = RealtimeCounts{};
  tCounting = true;
}

RealtimeProbe::~RealtimeProbe()
{
  tCounting = false;
}

// The counts hold only numbers and pointers, so this copy allocates nothing and can be taken while
// counting goes on.
RealtimeCounts RealtimeProbe::Counts() const
{
  return tCounts;
}

RealtimeCounts RealtimeProbe::Stop()
{
  tCounting = false;
  return tCounts;
}

bool RealtimeProbe::MallocCounted()
{
#if defined(BRACKLE_PROBE_SANITIZED)
  return false;
#else
  return true;
#endif
}

// Without a symbol for the address the name becomes "?" and the module is still given. Text beyond
// 511 characters is cut. Each call overwrites the thread's one buffer, so two results used in the
// same expression would show the same text.
const char* DescribeCaller(const void* address)
{
  static thread_local char text[512];
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return "unknown";
  std::snprintf(text, sizeof text, "%s (%s)", info.dli_sname ? info.dli_sname : "?",
                info.dli_fname ? info.dli_fname : "?");
  return text;
}

// The caller is taken in each replacement itself, so it names the code that allocated.
#define BRACKLE_CALLER __builtin_return_address(0)
constexpr std::size_t kDefaultAlign = alignof(std::max_align_t);
void* operator new(std::size_t size)
{
  return AllocateOrThrow(size, kDefaultAlign, BRACKLE_CALLER);
}
void* operator new[](std::size_t size)
{
  return AllocateOrThrow(size, kDefaultAlign, BRACKLE_CALLER);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, kDefaultAlign, BRACKLE_CALLER);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, kDefaultAlign, BRACKLE_CALLER);
}
void* operator new(std::size_t size, std::align_val_t align)
{
  return AllocateOrThrow(size, static_cast<std::size_t>(align), BRACKLE_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
  return AllocateOrThrow(size, static_cast<std::size_t>(align), BRACKLE_CALLER);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, static_cast<std::size_t>(align), BRACKLE_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, static_cast<std::size_t>(align), BRACKLE_CALLER);
}
void operator delete(void* p) noexcept
{
  Release(p);
}
void operator delete[](void* p) noexcept
{
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
  Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
  Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
  Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  Release(p);
}

#if !defined(BRACKLE_PROBE_SANITIZED)
extern "C"
{
  void* malloc(std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_malloc(size);
  }
  void* calloc(std::size_t n, std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_calloc(n, size);
  }
  // Counts as one allocation and no deallocation, even when the block moves or is released, so the
  // two counts need not balance.
  void* realloc(void* memory, std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_realloc(memory, size);
  }
  void* reallocarray(void* memory, std::size_t n, std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    // Refuses a product that would wrap and leaves the old block alone: with a 64-bit size_t, 2^61
    // items of 16 bytes would come out as 0. Testing size first avoids dividing by zero.
    if (size && n > static_cast<std::size_t>(-1) / size) return nullptr;
    return __libc_realloc(memory, n * size);
  }
  void* memalign(std::size_t alignment, std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_memalign(alignment, size);
  }
  void* aligned_alloc(std::size_t alignment, std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_memalign(alignment, size);
  }
  int posix_memalign(void** out, std::size_t alignment, std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    // A power of two shares no bit with the number below it: 32 & 31 is 0 and passes, 24 & 23 is
    // 16 and is refused. Zero fails the first test. On either error *out stays untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22; // EINVAL
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return 12; // ENOMEM
    *out = memory;
    return 0;
  }
  void* valloc(std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_valloc(size);
  }
  void* pvalloc(std::size_t size)
  {
    CountAllocation(BRACKLE_CALLER);
    return __libc_pvalloc(size);
  }
  void free(void* memory)
  {
    CountDeallocation(memory);
    __libc_free(memory);
  }
}
#endif

// The locks go on to the next definition (the C library's, or a sanitizer's interceptor).
namespace
{
// RTLD_NEXT starts the search after the object that makes the call, so the lookup passes over the
// replacement below; finding that one would recurse without end.
template <typename F> F NextSymbol(const char* name)
{
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwLockFn = int (*)(pthread_rwlock_t*);

// Resolved before main so that no lookup happens while a probe is open.
const MutexFn gMutexLock = NextSymbol<MutexFn>("pthread_mutex_lock");
const MutexFn gMutexTryLock = NextSymbol<MutexFn>("pthread_mutex_trylock");
const RwLockFn gRdLock = NextSymbol<RwLockFn>("pthread_rwlock_rdlock");
const RwLockFn gWrLock = NextSymbol<RwLockFn>("pthread_rwlock_wrlock");
} // namespace

extern "C"
{
  int pthread_mutex_lock(pthread_mutex_t* mutex)
  {
    CountLock(BRACKLE_CALLER);
    // The pointer is still null when another static initialiser locks before this file's have run;
    // such a call looks the function up itself.
    return (gMutexLock ? gMutexLock : NextSymbol<MutexFn>("pthread_mutex_lock"))(mutex);
  }
  int pthread_mutex_trylock(pthread_mutex_t* mutex)
  {
    // Counted before the attempt, so a try that finds the mutex busy counts as a lock as well.
    CountLock(BRACKLE_CALLER);
    return (gMutexTryLock ? gMutexTryLock : NextSymbol<MutexFn>("pthread_mutex_trylock"))(mutex);
  }
  int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
  {
    // Read and write locks go into the same count as mutexes.
    CountLock(BRACKLE_CALLER);
    return (gRdLock ? gRdLock : NextSymbol<RwLockFn>("pthread_rwlock_rdlock"))(lock);
  }
  int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
  {
    CountLock(BRACKLE_CALLER);
    return (gWrLock ? gWrLock : NextSymbol<RwLockFn>("pthread_rwlock_wrlock"))(lock);
  }
}
