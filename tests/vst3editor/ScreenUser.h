#pragma once

// A user at the host's window: pictures taken once the page has settled, pointer drags and
// clicks, with the host's UI loop serviced in between (whatever drives the editor: a VST 3
// run loop, an LV2 UI's idle calls).
#include "Image.h"
#include "X11Host.h"

#include <chrono>
#include <functional>

class ScreenUser
{
public:
  using Service = std::function<void(std::chrono::milliseconds)>;

  ScreenUser(X11Host& x, Service runFor) : mX(x), mRunFor(std::move(runFor)) {}

  // Services the loop and captures the window until the picture has stopped changing
  // (three equal captures in a row) and is not blank; the last capture, or empty on timeout.
  Image WaitSettled(std::chrono::milliseconds limit);
  // Services the loop for span, then captures.
  Image CaptureAfter(std::chrono::milliseconds span);
  // A pointer drag with the left button from (x, y) by (dx, dy) in steps.
  void Drag(int x, int y, int dx, int dy, int steps = 10);
  void Click(int x, int y);

private:
  X11Host& mX;
  Service mRunFor;
};
