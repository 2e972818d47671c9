#pragma once

#include "RefCounted.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>

namespace vst3host
{
// One parameter's points within a block, in a fixed array: adding a point never allocates.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
  static constexpr int kMaxPoints = 64;
  virtual ~ParamValueQueue() = default;

  void Reset(Steinberg::Vst::ParamID id)
  {
    mId = id;
    mCount = 0;
  }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  // Points are kept in sample order; a point at an existing offset replaces its value.
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                         Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Vst::IParamValueQueue>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Release(); }

private:
  struct Point
  {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };
  Steinberg::Vst::ParamID mId = 0;
  Steinberg::int32 mCount = 0;
  std::array<Point, kMaxPoints> mPoints{};
  RefCount mRefs;
};
} // namespace vst3host
