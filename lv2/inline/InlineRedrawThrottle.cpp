/*
 * Notes a change as pending and releases it as one request once enough frames have passed.
 */
#include "InlineRedrawThrottle.h"

#include <algorithm>

InlineRedrawThrottle::InlineRedrawThrottle(std::uint32_t settleFrames)
    : mSettleFrames(settleFrames), mSilentFrames(settleFrames)
{
}

bool InlineRedrawThrottle::Cycle(std::uint32_t frames, double sampleRate, bool sound)
{
  // Taken before the count moves, so the cycle that completes the settling span still counts as a
  // change.
  const bool scrolling = mSilentFrames < mSettleFrames;
  if (sound)
  {
    mSilentFrames = 0;
    mRequestsSinceSound = 0;
  }
  else
  {
    mSilentFrames = mSilentFrames + std::min(frames, mSettleFrames - mSilentFrames);
  }
  if (sound || scrolling || mRequestsSinceSound < kPicturesAfterSound) mPending = true;

  mFramesSinceRequest += frames;
  // At 48000 Hz a request needs 1600 frames since the last one, as 1600 * 30 = 48000.
  if (!mPending || mFramesSinceRequest * kMaxRate < sampleRate) return false;
  mPending = false;
  mFramesSinceRequest = 0.0;
  if (!sound) mRequestsSinceSound = std::min(mRequestsSinceSound + 1, kPicturesAfterSound);
  return true;
}
