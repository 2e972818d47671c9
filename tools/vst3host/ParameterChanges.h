#pragma once

#include "ParamValueQueue.h"

#include <array>

namespace vst3host
{
// A block's parameter changes with fixed capacity, so that a host can fill and a plug-in
// can write them on the audio thread without allocating.
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
  static constexpr int kMaxParameters = 64;
  virtual ~ParameterChanges() = default;

  void Clear() { mCount = 0; }
  // Adds one point for `id` (a new queue when the parameter has none yet); false when full.
  bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset,
           Steinberg::Vst::ParamValue value);

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Vst::IParameterChanges>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Release(); }

private:
  Steinberg::int32 mCount = 0;
  std::array<ParamValueQueue, kMaxParameters> mQueues;
  RefCount mRefs;
};
} // namespace vst3host
