#include "IPlugQueue.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

// A real producer thread and a real consumer thread. Every item carries its sequence
// number; the consumer checks that each one arrives once and in order, and that a record
// is never seen half-written. Run under ThreadSanitizer as well (-DBRACKLE_SANITIZE=thread).

namespace
{
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// BRACKLE_QUEUE_STRESS_ITEMS overrides the count.
uint64_t ItemCount(uint64_t normal, uint64_t underTSan)
{
  if (const char* text = std::getenv("BRACKLE_QUEUE_STRESS_ITEMS"))
  {
    const unsigned long long n = std::strtoull(text, nullptr, 10);
    if (n > 0) return n;
  }
  return kUnderThreadSanitizer ? underTSan : normal;
}

// Large enough that a copy is many stores, so an index published before the copy shows up
// as a torn record.
struct Record
{
  uint64_t sequence = 0;
  uint64_t words[31] = {};
};

Record MakeRecord(uint64_t sequence)
{
  Record r;
  r.sequence = sequence;
  for (uint64_t i = 0; i < 31; ++i)
    r.words[i] = sequence * 31 + i;
  return r;
}

bool IsWhole(const Record& r)
{
  for (uint64_t i = 0; i < 31; ++i)
  {
    if (r.words[i] != r.sequence * 31 + i) return false;
  }
  return true;
}
} // namespace

TEST(IPlugQueueStress, SequenceNumbersArriveOnceAndInOrder)
{
  const uint64_t count = ItemCount(5'000'000, 2'000'000);
  constexpr int kCapacity = 16;
  IPlugQueue<uint64_t> queue(kCapacity);
  std::atomic<bool> producerDone{false};

  std::thread producer(
      [&]
      {
        for (uint64_t i = 0; i < count; ++i)
        {
          while (!queue.Push(i))
            std::this_thread::yield();
        }
        producerDone = true;
      });

  uint64_t expected = 0;
  uint64_t outOfOrder = 0;
  int maxQueued = 0;
  while (expected < count)
  {
    uint64_t item = 0;
    if (!queue.Pop(item))
    {
      if (producerDone && queue.NQueued() == 0) break;
      std::this_thread::yield();
      continue;
    }
    if (item != expected) ++outOfOrder;
    expected = item + 1;
    const int queued = queue.NQueued();
    if (queued > maxQueued) maxQueued = queued;
  }
  producer.join();

  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_EQ(expected, count);
  EXPECT_LE(maxQueued, kCapacity);
  uint64_t extra = 0;
  EXPECT_FALSE(queue.Pop(extra));
}

TEST(IPlugQueueStress, LargeRecordsAreNeverSeenHalfWritten)
{
  const uint64_t count = ItemCount(1'000'000, 500'000);
  IPlugQueue<Record> queue(4);
  std::atomic<bool> producerDone{false};

  std::thread producer(
      [&]
      {
        for (uint64_t i = 0; i < count; ++i)
        {
          const Record r = MakeRecord(i);
          while (!queue.Push(r))
            std::this_thread::yield();
        }
        producerDone = true;
      });

  uint64_t received = 0;
  uint64_t torn = 0;
  uint64_t outOfOrder = 0;
  while (received < count)
  {
    Record r;
    if (!queue.Pop(r))
    {
      if (producerDone && queue.NQueued() == 0) break;
      std::this_thread::yield();
      continue;
    }
    if (!IsWhole(r)) ++torn;
    if (r.sequence != received) ++outOfOrder;
    received = r.sequence + 1;
  }
  producer.join();

  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_EQ(received, count);
}
