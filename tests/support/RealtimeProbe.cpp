#include "RealtimeProbe.h"

#include <cstddef>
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

namespace
{
// Constant-initialised thread-locals of the executable: reading them allocates nothing.
thread_local bool tCounting = false;
thread_local RealtimeCounts tCounts;

void CountAllocation()
{
  if (tCounting) ++tCounts.allocations;
}

void CountDeallocation(void* memory)
{
  if (tCounting && memory) ++tCounts.deallocations;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
  CountAllocation();
  void* memory = nullptr;
  if (alignment <= alignof(std::max_align_t))
    memory = std::malloc(size ? size : 1);
  else if (posix_memalign(&memory, alignment, size ? size : 1) != 0)
    memory = nullptr;
  if (!memory) throw std::bad_alloc();
  return memory;
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept
{
  try
  {
    return AllocateOrThrow(size, alignment);
  }
  catch (...)
  {
    return nullptr;
  }
}

void Release(void* memory) noexcept
{
  CountDeallocation(memory);
  std::free(memory);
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

RealtimeCounts RealtimeProbe::Stop()
{
  tCounting = false;
  return tCounts;
}

bool RealtimeProbe::MallocAndLocksCounted()
{
#if defined(BRACKLE_PROBE_SANITIZED)
  return false;
#else
  return true;
#endif
}

// The malloc counts below include the ones operator new makes; operator new is counted once
// itself, so while a probe is open one new costs two counts. Only zero matters.
constexpr std::size_t kDefaultAlign = alignof(std::max_align_t);
void* operator new(std::size_t size)
{
  return AllocateOrThrow(size, kDefaultAlign);
}
void* operator new[](std::size_t size)
{
  return AllocateOrThrow(size, kDefaultAlign);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, kDefaultAlign);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, kDefaultAlign);
}
void* operator new(std::size_t size, std::align_val_t align)
{
  return AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align)
{
  return AllocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return AllocateOrNull(size, static_cast<std::size_t>(align));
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
// glibc's own entry points, so the replacements need no dlsym (which itself allocates).
extern "C"
{
  void* __libc_malloc(std::size_t);
  void* __libc_calloc(std::size_t, std::size_t);
  void* __libc_realloc(void*, std::size_t);
  void* __libc_memalign(std::size_t, std::size_t);
  void* __libc_valloc(std::size_t);
  void* __libc_pvalloc(std::size_t);
  void __libc_free(void*);

  void* malloc(std::size_t size)
  {
    CountAllocation();
    return __libc_malloc(size);
  }
  void* calloc(std::size_t n, std::size_t size)
  {
    CountAllocation();
    return __libc_calloc(n, size);
  }
  void* realloc(void* memory, std::size_t size)
  {
    CountAllocation();
    return __libc_realloc(memory, size);
  }
  void* reallocarray(void* memory, std::size_t n, std::size_t size)
  {
    CountAllocation();
    if (size && n > static_cast<std::size_t>(-1) / size) return nullptr;
    return __libc_realloc(memory, n * size);
  }
  void* memalign(std::size_t alignment, std::size_t size)
  {
    CountAllocation();
    return __libc_memalign(alignment, size);
  }
  void* aligned_alloc(std::size_t alignment, std::size_t size)
  {
    CountAllocation();
    return __libc_memalign(alignment, size);
  }
  int posix_memalign(void** out, std::size_t alignment, std::size_t size)
  {
    CountAllocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22; // EINVAL
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return 12; // ENOMEM
    *out = memory;
    return 0;
  }
  void* valloc(std::size_t size)
  {
    CountAllocation();
    return __libc_valloc(size);
  }
  void* pvalloc(std::size_t size)
  {
    CountAllocation();
    return __libc_pvalloc(size);
  }
  void free(void* memory)
  {
    CountDeallocation(memory);
    __libc_free(memory);
  }
}

namespace
{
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

void CountLock()
{
  if (tCounting) ++tCounts.locks;
}
} // namespace

extern "C"
{
  int pthread_mutex_lock(pthread_mutex_t* mutex)
  {
    CountLock();
    return (gMutexLock ? gMutexLock : NextSymbol<MutexFn>("pthread_mutex_lock"))(mutex);
  }
  int pthread_mutex_trylock(pthread_mutex_t* mutex)
  {
    CountLock();
    return (gMutexTryLock ? gMutexTryLock : NextSymbol<MutexFn>("pthread_mutex_trylock"))(mutex);
  }
  int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
  {
    CountLock();
    return (gRdLock ? gRdLock : NextSymbol<RwLockFn>("pthread_rwlock_rdlock"))(lock);
  }
  int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
  {
    CountLock();
    return (gWrLock ? gWrLock : NextSymbol<RwLockFn>("pthread_rwlock_wrlock"))(lock);
  }
}
#endif
