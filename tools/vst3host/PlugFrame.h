#pragma once

#include "HostRunLoop.h"
#include "RefCounted.h"

#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace vst3host
{
// The host's IPlugFrame for one editor view: offers the host's run loop (queried for
// Linux::IRunLoop, as Linux plug-ins find it) and records the resize requests of the view.
// A host with a fixed-size window: it records the request and answers kResultFalse unless
// told to accept.
class PlugFrame : public Steinberg::IPlugFrame
{
public:
  explicit PlugFrame(HostRunLoop& loop) : mLoop(loop) {}
  virtual ~PlugFrame() = default;

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                           Steinberg::ViewRect* newSize) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Release(); }

  void AcceptResizes(bool accept) { mAccept = accept; }
  const std::vector<Steinberg::ViewRect>& ResizeRequests() const { return mRequests; }

private:
  HostRunLoop& mLoop;
  bool mAccept = false;
  std::vector<Steinberg::ViewRect> mRequests;
  RefCount mRefs;
};
} // namespace vst3host
