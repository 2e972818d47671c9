#pragma once

#include "RefCounted.h"

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <vector>

namespace vst3host
{
// The host's Linux run loop as a plug-in sees it through its plug frame: file-descriptor
// handlers and timers, serviced by poll() on the thread that calls Run*, as a host's UI
// thread does. Holds a reference to every registered handler until it is unregistered;
// handlers may register and unregister from inside their callbacks.
class HostRunLoop : public Steinberg::Linux::IRunLoop
{
public:
  using Clock = std::chrono::steady_clock;

  HostRunLoop() = default;
  // Releases the handlers the plug-in left registered.
  virtual ~HostRunLoop();
  HostRunLoop(const HostRunLoop&) = delete;
  HostRunLoop& operator=(const HostRunLoop&) = delete;

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API
  unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API
  registerTimer(Steinberg::Linux::ITimerHandler* handler,
                Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Linux::IRunLoop>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Release(); }

  // One round: waits up to `wait` for a descriptor, then calls the ready descriptors' and the
  // due timers' handlers.
  void RunOnce(std::chrono::milliseconds wait);
  // Services the loop until done() holds or the time is up; returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  void RunFor(std::chrono::milliseconds span);

  size_t EventHandlerCount() const { return mEventHandlers.size(); }
  size_t TimerCount() const { return mTimers.size(); }

private:
  struct EventEntry
  {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct TimerEntry
  {
    Steinberg::Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };
  bool HasEventHandler(Steinberg::Linux::IEventHandler* handler) const;
  bool HasTimer(Steinberg::Linux::ITimerHandler* handler) const;

  std::vector<EventEntry> mEventHandlers;
  std::vector<TimerEntry> mTimers;
  RefCount mRefs;
};
} // namespace vst3host
