/*
 * Checks a fixed-capacity, first-in first-out queue from a single thread: refusal when full,
 * failure when empty, exact counts and order while the indices wrap, and copying of whole records.
 * Push and Pop report success as a bool, and a refused call must change neither the stored items
 * nor the caller's variable. Integer items count upwards, so one that is lost, repeated or out of
 * order shows at once.
 */
#include "IPlugQueue.h"
#include "IPlugStructs.h"

#include <gtest/gtest.h>

TEST(IPlugQueue, FullQueueRefusesTheNewItemAndKeepsTheOldOnes)
{
  IPlugQueue<int> queue(32);
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(queue.Push(i)) << i;
  EXPECT_EQ(queue.NQueued(), 32);
  EXPECT_FALSE(queue.Push(32));
  EXPECT_EQ(queue.NQueued(), 32);

  int item = -1;
  ASSERT_TRUE(queue.Pop(item));
  EXPECT_EQ(item, 0);
  // One Pop frees exactly one slot, so 100 fits and 101 does not. Although it follows a refused
  // push, 100 must still come out last, after 1 to 31.
  EXPECT_TRUE(queue.Push(100));
  EXPECT_FALSE(queue.Push(101));

  for (int expected = 1; expected < 32; ++expected)
  {
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item, expected);
  }
  ASSERT_TRUE(queue.Pop(item));
  EXPECT_EQ(item, 100);
  EXPECT_EQ(queue.NQueued(), 0);
}

TEST(IPlugQueue, PopOnAnEmptyQueueLeavesTheOutputUntouched)
{
  IPlugQueue<IMidiMsg> queue(4);
  IMidiMsg msg{7, 0x90, 60, 100};
  EXPECT_FALSE(queue.Pop(msg));
  EXPECT_EQ(msg.mOffset, 7);
  EXPECT_EQ(msg.mStatus, 0x90);
  EXPECT_EQ(msg.mData1, 60);
  EXPECT_EQ(msg.mData2, 100);

  ASSERT_TRUE(queue.Push(IMidiMsg{1, 0x80, 61, 0}));
  ASSERT_TRUE(queue.Pop(msg));
  // A queue emptied by Pop must behave like a new one: msg keeps the item taken just before.
  EXPECT_FALSE(queue.Pop(msg));
  EXPECT_EQ(msg.mOffset, 1);
  EXPECT_EQ(msg.mData1, 61);
}

// Each row: capacity, then rounds of (pushes, pops) from an empty queue. The model is a
// plain counter of what a correct queue holds, checked against NQueued and the order of
// the popped items after every step, so the indices wrap past the last slot many times.
struct WrapCase
{
  int capacity;
  int pushesPerRound;
  int popsPerRound;
  int rounds;
};

class IPlugQueueWrap : public testing::TestWithParam<WrapCase>
{
};

TEST_P(IPlugQueueWrap, CountAndOrderStayExactAcrossWraps)
{
  const WrapCase c = GetParam();
  IPlugQueue<int> queue(c.capacity);
  int nextIn = 0;
  int nextOut = 0;
  for (int round = 0; round < c.rounds; ++round)
  {
    for (int i = 0; i < c.pushesPerRound; ++i)
    {
      // Worked out before the call, since an accepted push moves nextIn. With capacity 4 and 5
      // pushes, the first round accepts 0 to 3 and refuses 4, which is offered again next round.
      const bool roomLeft = nextIn - nextOut < c.capacity;
      ASSERT_EQ(queue.Push(nextIn), roomLeft) << "round " << round;
      if (roomLeft)
      {
        ++nextIn;
      }
      ASSERT_EQ(queue.NQueued(), nextIn - nextOut);
    }
    for (int i = 0; i < c.popsPerRound; ++i)
    {
      int item = -1;
      const bool any = nextOut < nextIn;
      ASSERT_EQ(queue.Pop(item), any) << "round " << round;
      if (any)
      {
        ASSERT_EQ(item, nextOut++);
      }
      ASSERT_EQ(queue.NQueued(), nextIn - nextOut);
    }
  }
  // Guards the table of cases rather than the queue. For the first row, 10 accepted items exceed 3
  // * (1 + 1) = 6.
  EXPECT_GT(nextIn, 3 * (c.capacity + 1)) << "the case does not wrap";
}

INSTANTIATE_TEST_SUITE_P(Cases, IPlugQueueWrap,
                         testing::Values(WrapCase{1, 1, 1, 10}, WrapCase{1, 3, 2, 10},
                                         WrapCase{4, 3, 3, 20}, WrapCase{4, 5, 3, 20},
                                         WrapCase{4, 3, 5, 20}, WrapCase{32, 33, 31, 10},
                                         WrapCase{32, 7, 7, 100}, WrapCase{512, 300, 299, 10}));

TEST(IPlugQueue, ZeroCapacityHoldsNothing)
{
  // With no slots the queue is full and empty at once, so both calls must fail.
  IPlugQueue<int> queue(0);
  int item = 5;
  EXPECT_FALSE(queue.Push(1));
  EXPECT_FALSE(queue.Pop(item));
  EXPECT_EQ(item, 5);
  EXPECT_EQ(queue.NQueued(), 0);
  EXPECT_EQ(queue.Capacity(), 0);
}

TEST(IPlugQueue, SysExRecordsAreCopiedWhole)
{
  IPlugQueue<SysExData> queue(4);
  SysExData in{};
  in.mOffset = 3;
  in.mSize = SysExData::kMaxBytes;
  // Neighbouring bytes differ, so a copy shifted by one place would be noticed.
  for (int i = 0; i < SysExData::kMaxBytes; ++i)
    in.mData[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_TRUE(queue.Push(in));
  in.mData[0] = 0; // the queue holds a copy, not a reference

  SysExData out{};
  ASSERT_TRUE(queue.Pop(out));
  EXPECT_EQ(out.mOffset, 3);
  EXPECT_EQ(out.mSize, SysExData::kMaxBytes);
  for (int i = 0; i < SysExData::kMaxBytes; ++i)
    ASSERT_EQ(out.mData[i], static_cast<uint8_t>(i * 7 + 1)) << i;
}
