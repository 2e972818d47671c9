// Block processing runs on the audio thread: it must not allocate or lock. This program
// replaces the global allocation functions (and, outside sanitizer builds, malloc and the
// mutex lock) to count calls made by the flagged thread.
#include "Brackle.h"

// The replacements below pair operator new with free; GCC sees through them once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <vector>

namespace
{
thread_local bool gCounting = false;
thread_local int gAllocations = 0;
thread_local int gLocks = 0;

void CountAllocation()
{
  if (gCounting) ++gAllocations;
}

class CallCounter
{
public:
  CallCounter()
  {
    gAllocations = 0;
    gLocks = 0;
    gCounting = true;
  }
  ~CallCounter() { gCounting = false; }
  int Allocations() const { return gAllocations; }
  int Locks() const { return gLocks; }
};
} // namespace

void* operator new(std::size_t size)
{
  CountAllocation();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  CountAllocation();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align)
{
  CountAllocation();
  void* memory = nullptr;
  if (posix_memalign(&memory, static_cast<std::size_t>(align), size ? size : 1) == 0) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
  return operator new(size, align);
}
void operator delete(void* memory) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
  std::free(memory);
}

// The sanitizers bring their own malloc; there only operator new is counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BRACKLE_COUNT_MALLOC 1
using MutexLockFunc = int (*)(pthread_mutex_t*);
// Resolved before main, while nothing is counted.
const MutexLockFunc gRealMutexLock =
    reinterpret_cast<MutexLockFunc>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));

extern "C"
{
  void* __libc_malloc(std::size_t);
  void* __libc_calloc(std::size_t, std::size_t);
  void* __libc_realloc(void*, std::size_t);
  void* __libc_memalign(std::size_t, std::size_t);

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
  void* aligned_alloc(std::size_t align, std::size_t size)
  {
    CountAllocation();
    return __libc_memalign(align, size);
  }
  int posix_memalign(void** memory, std::size_t align, std::size_t size)
  {
    CountAllocation();
    *memory = __libc_memalign(align, size);
    return *memory ? 0 : ENOMEM;
  }
  int pthread_mutex_lock(pthread_mutex_t* mutex)
  {
    if (gCounting) ++gLocks;
    return gRealMutexLock(mutex);
  }
}
#endif

namespace
{
TEST(BrackleAudioThread, CounterSeesAllocationsAndLocks)
{
  int allocations = 0;
  {
    CallCounter counter;
    delete new std::vector<int>(100);
    allocations = counter.Allocations();
  }
  EXPECT_GE(allocations, 2);
#if BRACKLE_COUNT_MALLOC
  int locks = 0;
  {
    CallCounter counter;
    std::free(std::malloc(16));
    allocations = counter.Allocations();
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    locks = counter.Locks();
  }
  EXPECT_EQ(allocations, 1);
  EXPECT_EQ(locks, 1);
#endif
}

// Every path of the block: gliding and settled controls and gain, gate on and off, mono and
// stereo input, ring wrap, peak merge, the smallest and the largest blocks.
TEST(BrackleAudioThread, ProcessBlockNeitherAllocatesNorLocks)
{
  Brackle plug{InstanceInfo{}};
  plug.Reset(48000.0, 4096);
  std::vector<double> inL(4096), inR(4096), outL(4096), outR(4096);
  for (std::size_t i = 0; i < inL.size(); ++i)
  {
    inL[i] = 0.9 * static_cast<double>((i * 37) % 101) / 101.0 - 0.45;
    inR[i] = -inL[i] * 1.7;
  }
  double* inputs[2] = {inL.data(), inR.data()};
  double* outputs[2] = {outL.data(), outR.data()};

  struct Step
  {
    int param;
    double value;
    int frames;
    int inputsConnected;
  };
  const Step steps[] = {
      {kGateRate, 0, 512, 2},  {kGateRate, 0, 48000, 2},   {kGateRate, 40, 512, 2},
      {kResolution, 90, 1, 1}, {kResolution, 90, 4096, 1}, {kMix, 100, 333, 2},
      {kVolume, 0, 4096, 2},   {kVolume, 0, 0, 2},         {kDownsample, 0, 4096, 2},
  };
  int allocations = 0;
  int locks = 0;
  {
    CallCounter counter;
    for (const Step& step : steps)
    {
      plug.GetParam(step.param)->Set(step.value);
      for (int done = 0; done < step.frames || done == 0; done += 4096)
      {
        const int n = std::min(4096, step.frames - done);
        plug.ProcessDouble(inputs, outputs, n, step.inputsConnected);
        if (step.frames == 0) break;
      }
    }
    allocations = counter.Allocations();
    locks = counter.Locks();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(locks, 0);
}
} // namespace
