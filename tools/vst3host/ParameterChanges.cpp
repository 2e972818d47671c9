/*
 * Hands out one queue per parameter ID from a fixed array, of which the first mCount are in use;
 * Add finds or claims the queue and puts the point in it. Returned queues belong to the array and
 * carry no added reference.
 */
#include "ParameterChanges.h"

using namespace Steinberg;

namespace vst3host
{
bool ParameterChanges::Add(Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
  int32 index = 0;
  Vst::IParamValueQueue* queue = addParameterData(id, index);
  int32 pointIndex = 0;
  return queue && queue->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= mCount) return nullptr;
  return &mQueues[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id,
                                                                     int32& index)
{
  for (int32 i = 0; i < mCount; ++i)
    if (mQueues[static_cast<size_t>(i)].getParameterId() == id)
    {
      index = i;
      return &mQueues[static_cast<size_t>(i)];
    }
  if (mCount == kMaxParameters) return nullptr;
  index = mCount;
  ParamValueQueue& queue = mQueues[static_cast<size_t>(mCount++)];
  // A slot reused after Clear still holds its old ID and points.
  queue.Reset(id);
  return &queue;
}
} // namespace vst3host
