#pragma once

// A user at the host's window: pictures taken once the page has settled, pointer drags and
// clicks, with the host's UI loop serviced in between (whatever drives the editor: a VST 3
// run loop, an LV2 UI's idle calls).
#include "Image.h"
#include "X11Host.h"

#include <chrono>
#include <functional>
#include <vector>

class ScreenUser
{
public:
  using Service = std::function<void(std::chrono::milliseconds)>;

  ScreenUser(X11Host& x, Service runFor) : mX(x), mRunFor(std::move(runFor)) {}

  // Services the loop and captures the window until the picture has stopped changing
  // (three equal captures in a row) and is not blank; the last capture, or empty on timeout.
  Image WaitSettled(std::chrono::milliseconds limit);
  // For measurements: services the loop in turns of `turn` until the window shows reference;
  // the milliseconds from start to the first non-blank picture and to reference. False when
  // the picture has not come within limit.
  bool TimeUntilShown(const Image& reference, std::chrono::steady_clock::time_point start,
                      std::chrono::milliseconds turn, double& firstPictureMs, double& shownMs,
                      std::chrono::milliseconds limit);
  // Services the loop for span, then captures.
  Image CaptureAfter(std::chrono::milliseconds span);
  // A pointer drag with the left button from (x, y) by (dx, dy) in steps.
  void Drag(int x, int y, int dx, int dy, int steps = 10);
  void Click(int x, int y);
  // Two clicks in quick succession, as a double-click.
  void DoubleClick(int x, int y);
  // Presses and releases a key (an X keysym), with modifier keys held around it.
  void Tap(unsigned long keysym);
  void Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers);

private:
  X11Host& mX;
  Service mRunFor;
};
