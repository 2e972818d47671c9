/*
 * Keeps a parameter's points sorted by offset, without duplicates, in the first mCount array
 * slots, and reads them back by index.
 */
#include "ParamValueQueue.h"

using namespace Steinberg;

namespace vst3host
{
tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset,
                                             Vst::ParamValue& value)
{
  if (index < 0 || index >= mCount) return kResultFalse;
  sampleOffset = mPoints[static_cast<size_t>(index)].offset;
  value = mPoints[static_cast<size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value,
                                             int32& index)
{
  // With offsets 0, 32, 64, adding 40 stops at slot 2 and moves 64 to slot 3; adding 32 stops at
  // slot 1 and overwrites its value.
  int32 at = mCount;
  while (at > 0 && mPoints[static_cast<size_t>(at - 1)].offset >= sampleOffset)
    --at;
  if (at < mCount && mPoints[static_cast<size_t>(at)].offset == sampleOffset)
  {
    mPoints[static_cast<size_t>(at)].value = value;
    index = at;
    return kResultOk;
  }
  // Checked after the replacement, so a full queue still accepts new values at existing offsets.
  if (mCount == kMaxPoints) return kResultFalse;
  for (int32 i = mCount; i > at; --i)
    mPoints[static_cast<size_t>(i)] = mPoints[static_cast<size_t>(i - 1)];
  mPoints[static_cast<size_t>(at)] = {sampleOffset, value};
  ++mCount;
  index = at;
  return kResultOk;
}
} // namespace vst3host
