/*
 * Swaps the caller's idle timer for a freshly started one.
 */
#include "IdleTimer.h"

#include <utility>

void CreateIdleTimer(std::unique_ptr<Timer>& timer, Timer::Callback onTick)
{
  // Assignment alone would create the new timer before destroying the old.
  timer.reset();
  timer = Timer::Create(std::move(onTick), kIdleTimerIntervalMs);
}
