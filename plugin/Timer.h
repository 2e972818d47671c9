#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Periodic callback on the host's UI thread, driven by the current host run loop
// (RunLoopRegistry). A timer created while no run loop is known starts ticking as soon as
// one is offered, and moves to the next one when its run loop is withdrawn.
class Timer
{
public:
  using Callback = std::function<void(Timer&)>;

  // Already running (or waiting for a run loop) when it returns.
  static std::unique_ptr<Timer> Create(Callback callback, uint32_t intervalMs);

  // Stops the timer first.
  virtual ~Timer() = default;
  // No tick comes after Stop(); safe to call more than once, also from the timer's callback.
  virtual void Stop() = 0;
};
