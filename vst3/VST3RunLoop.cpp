/*
 * Bridges the framework's run loop handlers to the host's Linux run loop. Registering wraps the
 * target in a reference-counted SDK object, hands that to the host and records it under the
 * target's pointer. Host callbacks then pass through the wrapper to the target, until
 * unregistering or destruction detaches it.
 */
#include "VST3RunLoop.h"

using namespace Steinberg;

class VST3RunLoop::EventHandler final : public FObject, public Linux::IEventHandler
{
public:
  explicit EventHandler(IRunLoopEventHandler* target) : mTarget(target) {}

  // The host may hold its reference longer than the registration lasts; after this, a late
  // callback does nothing.
  void Detach() { mTarget = nullptr; }

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
  {
    // The target may unregister itself from its callback.
    IPtr<EventHandler> keepAlive(this);
    // The host's loop is no place for an exception: a failed handler skips this turn.
    try
    {
      if (mTarget) mTarget->OnFDIsSet(fd);
    }
    catch (...)
    {
    }
  }

  OBJ_METHODS(VST3RunLoop::EventHandler, FObject)
  DEF_INTERFACES_1(Linux::IEventHandler, FObject)
  REFCOUNT_METHODS(FObject)

private:
  IRunLoopEventHandler* mTarget;
};

class VST3RunLoop::TimerHandler final : public FObject, public Linux::ITimerHandler
{
public:
  explicit TimerHandler(IRunLoopTimerHandler* target) : mTarget(target) {}

  void Detach() { mTarget = nullptr; }

  void PLUGIN_API onTimer() override
  {
    // Keeps this wrapper alive if OnTimer unregisters the timer and the other references go away
    // during the call.
    IPtr<TimerHandler> keepAlive(this);
    try
    {
      if (mTarget) mTarget->OnTimer();
    }
    catch (...)
    {
    }
  }

  OBJ_METHODS(VST3RunLoop::TimerHandler, FObject)
  DEF_INTERFACES_1(Linux::ITimerHandler, FObject)
  REFCOUNT_METHODS(FObject)

private:
  IRunLoopTimerHandler* mTarget;
};

VST3RunLoop::VST3RunLoop(Linux::IRunLoop* hostLoop) : mHostLoop(hostLoop) {}

VST3RunLoop::~VST3RunLoop()
{
  // Without a host loop nothing could be registered, so both maps are empty.
  if (!mHostLoop) return;
  for (auto& [target, handler] : mEventHandlers)
  {
    // Detached before the host is called, so a callback during unregistering cannot reach the
    // target.
    handler->Detach();
    mHostLoop->unregisterEventHandler(handler);
  }
  for (auto& [target, handler] : mTimerHandlers)
  {
    handler->Detach();
    mHostLoop->unregisterTimer(handler);
  }
}

IPtr<Linux::IRunLoop> VST3RunLoop::QueryHostLoop(FUnknown* hostObject)
{
  if (!hostObject) return nullptr;
  void* loop = nullptr;
  if (hostObject->queryInterface(Linux::IRunLoop::iid, &loop) != kResultOk || !loop) return nullptr;
  // queryInterface has already added a reference, which owned takes over; adding another would
  // leak the loop.
  return owned(static_cast<Linux::IRunLoop*>(loop));
}

bool VST3RunLoop::RegisterEventHandler(IRunLoopEventHandler* handler, int fd)
{
  // One registration per target: a second call with the same handler fails, even for a different
  // fd.
  if (!mHostLoop || !handler || mEventHandlers.count(handler)) return false;
  auto sdkHandler = owned(new EventHandler(handler));
  // Recorded only after the host accepts; on refusal the wrapper is released on return.
  if (mHostLoop->registerEventHandler(sdkHandler, fd) != kResultOk) return false;
  mEventHandlers.emplace(handler, sdkHandler);
  return true;
}

bool VST3RunLoop::UnregisterEventHandler(IRunLoopEventHandler* handler)
{
  const auto found = mEventHandlers.find(handler);
  if (found == mEventHandlers.end()) return false;
  // This copy keeps the wrapper alive once the map entry is erased.
  IPtr<EventHandler> sdkHandler = found->second;
  mEventHandlers.erase(found);
  sdkHandler->Detach();
  // False can also mean that the host refused. The entry is gone by then, and the target gets no
  // more calls.
  return mHostLoop->unregisterEventHandler(sdkHandler) == kResultOk;
}

bool VST3RunLoop::RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs)
{
  if (!mHostLoop || !handler || mTimerHandlers.count(handler)) return false;
  auto sdkHandler = owned(new TimerHandler(handler));
  if (mHostLoop->registerTimer(sdkHandler, intervalMs) != kResultOk) return false;
  mTimerHandlers.emplace(handler, sdkHandler);
  return true;
}

bool VST3RunLoop::UnregisterTimer(IRunLoopTimerHandler* handler)
{
  const auto found = mTimerHandlers.find(handler);
  if (found == mTimerHandlers.end()) return false;
  IPtr<TimerHandler> sdkHandler = found->second;
  mTimerHandlers.erase(found);
  sdkHandler->Detach();
  return mHostLoop->unregisterTimer(sdkHandler) == kResultOk;
}
