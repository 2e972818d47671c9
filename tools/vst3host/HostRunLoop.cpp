/*
 * Serves registered file descriptors and timers on the thread that calls RunOnce: each round
 * sleeps in poll, calls the handlers whose descriptors report something, then those whose timers
 * are due. RunUntil and RunFor repeat such rounds up to a deadline. The loop holds one reference
 * per registration until it is removed or the loop is destroyed. Callbacks may change the
 * registrations, so a round works from copies and looks each handler up again before calling it.
 */
#include "HostRunLoop.h"

#include <algorithm>
#include <poll.h>

using namespace Steinberg;

namespace vst3host
{
HostRunLoop::~HostRunLoop()
{
  for (EventEntry& entry : mEventHandlers)
    entry.handler->release();
  for (TimerEntry& entry : mTimers)
    entry.handler->release();
}

bool HostRunLoop::HasEventHandler(Linux::IEventHandler* handler) const
{
  return std::any_of(mEventHandlers.begin(), mEventHandlers.end(),
                     [&](const EventEntry& e) { return e.handler == handler; });
}

bool HostRunLoop::HasTimer(Linux::ITimerHandler* handler) const
{
  return std::any_of(mTimers.begin(), mTimers.end(),
                     [&](const TimerEntry& e) { return e.handler == handler; });
}

tresult PLUGIN_API HostRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd)
{
  // One handler can watch one descriptor at a time; a second registration is refused until the
  // first is removed.
  if (!handler || fd < 0 || HasEventHandler(handler)) return kInvalidArgument;
  handler->addRef();
  mEventHandlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  const auto found = std::find_if(mEventHandlers.begin(), mEventHandlers.end(),
                                  [&](const EventEntry& e) { return e.handler == handler; });
  if (found == mEventHandlers.end()) return kInvalidArgument;
  // Erased before the release, so that no entry is left pointing at the handler if this was its
  // last reference.
  mEventHandlers.erase(found);
  handler->release();
  return kResultOk;
}

tresult PLUGIN_API HostRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval milliseconds)
{
  if (!handler || milliseconds == 0 || HasTimer(handler)) return kInvalidArgument;
  handler->addRef();
  const std::chrono::milliseconds interval(milliseconds);
  // The first tick comes one full interval after registration.
  mTimers.push_back({handler, interval, Clock::now() + interval});
  return kResultOk;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  const auto found = std::find_if(mTimers.begin(), mTimers.end(),
                                  [&](const TimerEntry& e) { return e.handler == handler; });
  if (found == mTimers.end()) return kInvalidArgument;
  mTimers.erase(found);
  handler->release();
  return kResultOk;
}

void HostRunLoop::RunOnce(std::chrono::milliseconds wait)
{
  // Sleep until the next timer is due, rounded up: rounding down would spin on zero-length
  // polls through the last millisecond before every tick.
  const auto now = Clock::now();
  // An overdue timer counts as 0, because poll takes a negative timeout as no limit. With a wait
  // of 5 ms and a timer due in 3.2 ms, the sleep is 4 ms.
  for (const TimerEntry& entry : mTimers)
    wait = std::min(wait, std::max(std::chrono::milliseconds(0),
                                   std::chrono::ceil<std::chrono::milliseconds>(entry.due - now)));
  std::vector<pollfd> fds;
  std::vector<Linux::IEventHandler*> owners;
  for (const EventEntry& entry : mEventHandlers)
  {
    fds.push_back({entry.fd, POLLIN, 0});
    owners.push_back(entry.handler);
  }
  ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  for (size_t i = 0; i < fds.size(); ++i)
    // A handler unregistered by an earlier callback of this round is not called.
    if (fds[i].revents && HasEventHandler(owners[i]))
    {
      Linux::IEventHandler* handler = owners[i];
      // Keeps the handler alive if it unregisters itself inside the callback, which drops the
      // loop's reference.
      handler->addRef();
      handler->onFDIsSet(fds[i].fd);
      handler->release();
    }
  // Collected first and called afterwards, since onTimer may add or remove timers and so
  // invalidate a loop over mTimers.
  std::vector<Linux::ITimerHandler*> due;
  const auto after = Clock::now();
  for (TimerEntry& entry : mTimers)
    if (entry.due <= after)
    {
      // Counted from now and not from the missed time, so late ticks do not pile up: a 10 ms timer
      // due at 10 and seen at 35 is called once and is next due at 45.
      entry.due = after + entry.interval;
      due.push_back(entry.handler);
    }
  for (Linux::ITimerHandler* handler : due)
    if (HasTimer(handler))
    {
      handler->addRef();
      handler->onTimer();
      handler->release();
    }
}

bool HostRunLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
  const auto deadline = Clock::now() + limit;
  while (!done())
  {
    // Asks once more at the deadline, so a condition that has just come true still counts. With a
    // limit of zero no round is run.
    if (Clock::now() >= deadline) return done();
    // The short wait bounds the sleep between checks, as the condition may change without any
    // event.
    RunOnce(std::chrono::milliseconds(5));
  }
  return true;
}

void HostRunLoop::RunFor(std::chrono::milliseconds span)
{
  // The condition never holds, so only the deadline ends the loop; a slow callback can carry it
  // past the span.
  RunUntil([] { return false; }, span);
}
} // namespace vst3host
