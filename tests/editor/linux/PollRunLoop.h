#pragma once

#include "PolledRunLoop.h"

#include <functional>

// A host run loop for tests: the plug-in's polled loop, serviced on the calling thread as a
// host's UI thread would, waiting up to 10 ms a turn.
class PollRunLoop final : public PolledRunLoop
{
public:
  // Services events until done() holds or the time is up; returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
  {
    const auto deadline = Clock::now() + limit;
    while (!done())
    {
      if (Clock::now() >= deadline) return done();
      ServiceOnce(10);
    }
    return true;
  }

  void RunFor(std::chrono::milliseconds span)
  {
    RunUntil([] { return false; }, span);
  }
};
