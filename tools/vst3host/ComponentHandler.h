/*
 * Collects what a controller reports as a flat list of events, which the caller reads through
 * Events() and empties with Clear(). Nothing empties it otherwise, so it grows with each call.
 */
#pragma once

#include "RefCounted.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <vector>

namespace vst3host
{
// The host's IComponentHandler: records the edit gestures and restart requests a
// controller sends, in order, for the caller to inspect. Main thread only.
class ComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
  enum class Kind
  {
    kBegin,
    kPerform,
    kEnd,
    kRestart
  };
  // The kind decides which fields count: value only for kPerform, flags only for kRestart, and id
  // for the three edit kinds.
  struct Event
  {
    Kind kind;
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
    Steinberg::int32 flags;
  };
  virtual ~ComponentHandler() = default;

  // Refers to the live list, so a callback during a loop over it can invalidate the iterators.
  const std::vector<Event>& Events() const { return mEvents; }
  void Clear() { mEvents.clear(); }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Vst::IComponentHandler>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  // Reaching zero deletes nothing; the owner must keep the object alive while a controller may
  // call it.
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Release(); }

private:
  std::vector<Event> mEvents;
  RefCount mRefs;
};
} // namespace vst3host
