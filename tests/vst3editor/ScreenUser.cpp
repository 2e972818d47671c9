/*
 * Acts as a user by alternating input or captures on the X11 window with turns of the host's loop.
 * Each wait goes through mRunFor, since a plain sleep would leave that loop unserviced.
 */
#include "ScreenUser.h"

using namespace std::chrono_literals;

Image ScreenUser::WaitSettled(std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Image last;
  int equal = 0;
  while (std::chrono::steady_clock::now() < deadline)
  {
    mRunFor(100ms);
    Image now = mX.Capture();
    // Two empty captures would compare as equal, so an empty one never counts as a match.
    const bool same = !last.Empty() && SameInside(now, last, {});
    equal = same ? equal + 1 : 0;
    last = std::move(now);
    // Two matches in a row mean three equal captures, so this takes at least three 100 ms turns.
    if (equal >= 2 && DistinctColours(last) > 50) return last;
  }
  return {};
}

// The times are no finer than turn plus the capture and comparison. Each output is written only
// when its picture appears.
bool ScreenUser::TimeUntilShown(const Image& reference, std::chrono::steady_clock::time_point start,
                                std::chrono::milliseconds turn, double& firstPictureMs,
                                double& shownMs, std::chrono::milliseconds limit)
{
  const auto ms = [start]
  {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  bool seen = false;
  while (std::chrono::steady_clock::now() - start < limit)
  {
    mRunFor(turn);
    const Image now = mX.Capture();
    if (!seen && DistinctColours(now) > 50)
    {
      seen = true;
      firstPictureMs = ms();
    }
    if (SameInside(now, reference, {}))
    {
      shownMs = ms();
      return true;
    }
  }
  return false;
}

Image ScreenUser::CaptureAfter(std::chrono::milliseconds span)
{
  mRunFor(span);
  return mX.Capture();
}

void ScreenUser::Drag(int x, int y, int dx, int dy, int steps)
{
  mX.MoveTo(x, y);
  mRunFor(50ms);
  mX.Button(true);
  mRunFor(50ms);
  for (int i = 1; i <= steps; ++i)
  {
    // Multiplying before dividing keeps short drags exact: dx 5 in 10 steps still ends at x + 5,
    // where dx / steps would be 0.
    mX.MoveTo(x + dx * i / steps, y + dy * i / steps);
    mRunFor(30ms);
  }
  mX.Button(false);
  mRunFor(200ms);
}

void ScreenUser::Click(int x, int y)
{
  mX.MoveTo(x, y);
  mRunFor(50ms);
  mX.Button(true);
  mRunFor(30ms);
  mX.Button(false);
  mRunFor(150ms);
}

void ScreenUser::DoubleClick(int x, int y)
{
  mX.MoveTo(x, y);
  mRunFor(50ms);
  for (int click = 0; click < 2; ++click)
  {
    mX.Button(true);
    mX.Button(false);
    mX.Sync();
    mRunFor(20ms);
  }
  mRunFor(150ms);
}

void ScreenUser::Tap(unsigned long keysym)
{
  mX.Tap(keysym);
  mRunFor(200ms);
}

void ScreenUser::Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
  mX.Tap(keysym, modifiers);
  // Shorter than the 200 ms of the plain Tap, so a caller may have to wait for the key's effect.
  mRunFor(50ms);
}
