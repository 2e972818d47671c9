#pragma once

#include "RunLoopRegistry.h"
#include "Timer.h"

// The timer on the abstract host run loop. Registered with the registry's current run loop
// whenever there is one; never owns a thread.
class Timer_impl final : public Timer, private IRunLoopTimerHandler, private IRunLoopClient
{
public:
  Timer_impl(Callback callback, uint32_t intervalMs);
  ~Timer_impl() override;
  Timer_impl(const Timer_impl&) = delete;
  Timer_impl& operator=(const Timer_impl&) = delete;

  void Stop() override;

private:
  void OnTimer() override;
  void OnRunLoopChanged(IRunLoop* loop) override;
  void RegisterWith(IRunLoop* loop);
  void Unregister();

  // Shared so a callback that destroys its own timer stays alive until it returns.
  std::shared_ptr<const Callback> mCallback;
  uint32_t mIntervalMs;
  IRunLoop* mRegisteredWith = nullptr;
  bool mStopped = false;
};
