// Linked into every executable that links RealtimeProbe.cpp: the replacements are made per
// executable, so each one proves that its own counts see what they must, or its zero counts
// would prove nothing.
#include "RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{
// Keeps the compiler from eliding an allocation it can see the end of.
void Keep(const void* p)
{
  asm volatile("" : : "g"(p) : "memory");
}

TEST(RealtimeProbe, SeesAllocationsAndLocksOfItsOwnThreadOnly)
{
  std::mutex mutex;
  RealtimeProbe probe;
  auto* grown = new std::vector<int>(100);
  Keep(grown->data());
  delete grown;
  {
    const auto boxed = std::make_unique<int>(1);
    Keep(boxed.get());
    const std::lock_guard<std::mutex> lock(mutex);
  }
  const RealtimeCounts own = probe.Counts();

  std::atomic<bool> otherDone{false};
  std::thread other(
      [&]
      {
        const auto block = std::make_unique<int[]>(100);
        Keep(block.get());
        std::free(std::malloc(16));
        const std::lock_guard<std::mutex> lock(mutex);
        otherDone.store(true);
      });
  while (!otherDone.load())
    std::this_thread::yield();
  const RealtimeCounts withOther = probe.Stop();
  other.join();

  EXPECT_EQ(own.allocations, 3);
  EXPECT_EQ(own.deallocations, 3);
  EXPECT_EQ(own.locks, 1);
  EXPECT_NE(own.firstAllocationCaller, nullptr);
  EXPECT_NE(own.allocationCallers[2], nullptr);
  EXPECT_NE(own.firstLockCaller, nullptr);
  EXPECT_STRNE(DescribeCaller(own.firstAllocationCaller), "unknown");
  // Starting the thread may allocate; the other thread's calls are not ours.
  EXPECT_GE(withOther.allocations, own.allocations);
  EXPECT_EQ(withOther.locks, 1);
}

TEST(RealtimeProbe, SeesTheCLibrary)
{
  RealtimeProbe probe;
  void* volatile raw = std::malloc(16);
  std::free(raw);
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_lock(&mutex);
  pthread_mutex_unlock(&mutex);
  pthread_rwlock_t rwlock = PTHREAD_RWLOCK_INITIALIZER;
  pthread_rwlock_rdlock(&rwlock);
  pthread_rwlock_unlock(&rwlock);
  const RealtimeCounts counts = probe.Stop();
  EXPECT_EQ(counts.locks, 2);
  if (RealtimeProbe::MallocCounted())
  {
    EXPECT_EQ(counts.allocations, 1);
    EXPECT_EQ(counts.deallocations, 1);
  }
}
} // namespace
