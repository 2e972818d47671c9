#pragma once

#include "RunLoop.h"

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include <map>

// The host's Linux run loop (from the initialize context or an editor's plug frame) seen
// through the framework's IRunLoop. Each framework handler gets its own SDK handler object
// registered with the host. UI thread only.
class VST3RunLoop final : public IRunLoop
{
public:
  // Keeps a reference to hostLoop.
  explicit VST3RunLoop(Steinberg::Linux::IRunLoop* hostLoop);
  // Unregisters whatever is still registered.
  ~VST3RunLoop() override;
  VST3RunLoop(const VST3RunLoop&) = delete;
  VST3RunLoop& operator=(const VST3RunLoop&) = delete;

  // The host's loop from any host object that offers one; else null.
  static Steinberg::IPtr<Steinberg::Linux::IRunLoop> QueryHostLoop(Steinberg::FUnknown* hostObject);

  bool RegisterEventHandler(IRunLoopEventHandler* handler, int fd) override;
  bool UnregisterEventHandler(IRunLoopEventHandler* handler) override;
  bool RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs) override;
  bool UnregisterTimer(IRunLoopTimerHandler* handler) override;

  Steinberg::Linux::IRunLoop* GetHostLoop() const { return mHostLoop.get(); }

private:
  class EventHandler;
  class TimerHandler;

  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mHostLoop;
  std::map<IRunLoopEventHandler*, Steinberg::IPtr<EventHandler>> mEventHandlers;
  std::map<IRunLoopTimerHandler*, Steinberg::IPtr<TimerHandler>> mTimerHandlers;
};
