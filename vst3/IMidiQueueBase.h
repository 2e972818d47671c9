#pragma once

#include "IPlugStructs.h"

#include <memory>

// MIDI messages the effect sends during a block, ordered by sample offset (ties in order of
// arrival). Add, Peek, Remove and Flush run on the audio thread and never allocate: a full
// queue drops the new message. Resize allocates and is called between blocks.
class IMidiQueueBase
{
public:
  explicit IMidiQueueBase(int capacity = 512);

  void Add(const IMidiMsg& msg);
  bool Empty() const { return mFront == mBack; }
  int ToDo() const { return mBack - mFront; }
  // The first pending message; only while not Empty().
  const IMidiMsg& Peek() const { return mBuffer[mFront]; }
  void Remove() { ++mFront; }
  // Drops the sent messages and shifts the rest into the next block of nFrames.
  void Flush(int nFrames);
  void Clear() { mFront = mBack = 0; }
  // Sizes the storage for blockSize messages (or for the pending ones when more). Keeps the
  // old storage when the new one cannot be allocated.
  void Resize(int blockSize);
  int GetCapacity() const { return mCapacity; }
  int GetGrowthStep() const { return mGrow; }

  // n when n * 8 is a multiple of 4096, otherwise the next multiple of 512 above n.
  static int Granulize(int n);

private:
  void Compact();

  std::unique_ptr<IMidiMsg[]> mBuffer;
  int mCapacity = 0;
  int mGrow = 0;
  int mFront = 0;
  int mBack = 0;
};
