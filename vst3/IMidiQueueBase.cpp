/*
 * Holds the pending messages in the slots from mFront up to mBack of one array. Removing a message
 * only moves mFront; Compact wins the freed slots back when Add reaches the end of the storage,
 * and at each Flush or Resize.
 */
#include "IMidiQueueBase.h"

#include <algorithm>
#include <new>

IMidiQueueBase::IMidiQueueBase(int capacity)
{
  capacity = std::max(capacity, 0);
  mBuffer.reset(new (std::nothrow) IMidiMsg[static_cast<size_t>(capacity)]);
  mCapacity = mBuffer ? capacity : 0;
  mGrow = mCapacity;
}

int IMidiQueueBase::Granulize(int n)
{
  if (n <= 0) return 0;
  if (n > (1 << 30)) return n;
  const long long bytes = static_cast<long long>(n) * 8;
  if (bytes % 4096 == 0) return n;
  // 100 gives (0 + 1) * 512 = 512 and 513 gives (1 + 1) * 512 = 1024.
  return (n / 512 + 1) * 512;
}

void IMidiQueueBase::Compact()
{
  if (mFront == 0) return;
  std::copy(mBuffer.get() + mFront, mBuffer.get() + mBack, mBuffer.get());
  mBack -= mFront;
  mFront = 0;
}

void IMidiQueueBase::Add(const IMidiMsg& msg)
{
  if (mBack >= mCapacity)
  {
    Compact();
    if (mBack >= mCapacity) return;
  }

  int pos = mBack;
  if (!Empty() && msg.mOffset < mBuffer[mBack - 1].mOffset)
  {
    // With offsets 10, 20, 20 pending, a new 15 moves pos from 3 to 1. An equal offset stops the
    // walk, which keeps ties in arrival order.
    while (pos > mFront && mBuffer[pos - 1].mOffset > msg.mOffset)
      --pos;
    std::copy_backward(mBuffer.get() + pos, mBuffer.get() + mBack, mBuffer.get() + mBack + 1);
  }
  mBuffer[pos] = msg;
  ++mBack;
}

void IMidiQueueBase::Flush(int nFrames)
{
  Compact();
  // An offset of 700 becomes 188 after a block of 512.
  for (int i = 0; i < mBack; ++i)
    mBuffer[i].mOffset -= nFrames;
}

void IMidiQueueBase::Resize(int blockSize)
{
  Compact();
  const int grow = Granulize(blockSize);
  const int capacity = std::max(grow, Granulize(mBack));
  mGrow = grow;
  if (capacity == mCapacity) return;
  std::unique_ptr<IMidiMsg[]> storage(new (std::nothrow) IMidiMsg[static_cast<size_t>(capacity)]);
  if (!storage) return;
  std::copy(mBuffer.get(), mBuffer.get() + mBack, storage.get());
  mBuffer = std::move(storage);
  mCapacity = capacity;
}
