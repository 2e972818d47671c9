/*
 * Keeps a short queue of recent writes for each control: Wrote appends to it, and Accept drops
 * expired entries before looking for the host's value among the rest.
 */
#include "HostEchoFilter.h"

#include <algorithm>

void HostEchoFilter::Pending::DropFirst(int n)
{
  std::copy(writes.begin() + n, writes.begin() + count, writes.begin());
  count -= n;
}

void HostEchoFilter::Wrote(int control, float value, Clock::time_point now)
{
  if (control < 0 || static_cast<std::size_t>(control) >= mPending.size()) return;
  Pending& p = mPending[static_cast<std::size_t>(control)];
  if (p.count == kDepth) p.DropFirst(1);
  p.writes[static_cast<std::size_t>(p.count++)] = {value, now};
}

bool HostEchoFilter::Accept(int control, float value, Clock::time_point now)
{
  if (control < 0 || static_cast<std::size_t>(control) >= mPending.size()) return true;
  Pending& p = mPending[static_cast<std::size_t>(control)];
  int expired = 0;
  while (expired < p.count && now - p.writes[static_cast<std::size_t>(expired)].at > kEchoWindow)
    ++expired;
  p.DropFirst(expired);
  for (int k = 0; k < p.count; ++k)
    if (p.writes[static_cast<std::size_t>(k)].value == value)
    {
      // With 0.1, 0.2 and 0.3 pending, an echo of 0.2 leaves only 0.3.
      p.DropFirst(k + 1);
      return false;
    }
  // The value is a real change, so writes made before it no longer count as pending.
  p.count = 0;
  return true;
}
