/*
 * Replaces the global operator new and delete and puts its own pthread_mutex_lock in front of the
 * system's, to count what a thread does inside a CountingScope. Allocations and locks add to
 * thread-local counters while a scope is open, then go on to the C allocator or the real lock. The
 * counters are never reset: a scope reports the difference from its starting snapshot, which lets
 * scopes nest.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
// A depth rather than a flag, so that closing an inner scope leaves the outer one counting.
thread_local int tScopes = 0;
thread_local AllocationCounts tCounts;

using MutexLock = int (*)(pthread_mutex_t*);

// RTLD_NEXT skips the definition below, which would otherwise call itself forever. The
// function-local static also serves locks taken before this file's globals are initialised.
MutexLock RealMutexLock()
{
  static const MutexLock real = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (!real) std::abort();
  return real;
}

// Resolved before main, while no test is counting.
const MutexLock kResolvedAtStart = RealMutexLock();

// malloc(0) may return null, which OrThrow would take for exhaustion, so an empty request gets one
// byte.
void* Allocate(std::size_t size)
{
  if (tScopes > 0) ++tCounts.allocations;
  return std::malloc(size ? size : 1);
}

// The size is rounded up to a multiple of the alignment for aligned_alloc: 40 bytes at alignment
// 32 become 64. A zero size becomes one full alignment unit.
void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
  if (tScopes > 0) ++tCounts.allocations;
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded ? rounded : align);
}

void* OrThrow(void* p)
{
  if (!p) throw std::bad_alloc();
  return p;
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
  if (tScopes > 0) ++tCounts.locks;
  return RealMutexLock()(mutex);
}

CountingScope::CountingScope() : mAtStart(tCounts)
{
  (void)kResolvedAtStart;
  ++tScopes;
}

// Must run on the thread that opened the scope, since the depth is thread-local.
CountingScope::~CountingScope()
{
  --tScopes;
}

// Can be read while the scope is open: a snapshot of 5 allocations and a current 8 give 3.
AllocationCounts CountingScope::Counts() const
{
  return {tCounts.allocations - mAtStart.allocations, tCounts.locks - mAtStart.locks};
}

void* operator new(std::size_t size)
{
  return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size)
{
  return OrThrow(Allocate(size));
}
// The nothrow forms bypass OrThrow and hand the null to the caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
  return OrThrow(AllocateAligned(size, a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
  return OrThrow(AllocateAligned(size, a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
  return AllocateAligned(size, a);
}

// Plain and aligned blocks both come from the C allocator, so free suits every form of delete, and
// size and alignment can be ignored. Releases are not counted.
void operator delete(void* p) noexcept
{
  std::free(p);
}
void operator delete[](void* p) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  std::free(p);
}
