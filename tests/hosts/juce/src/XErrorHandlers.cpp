/*
 * Replaces Xlib's process-wide error handling: protocol errors are printed and counted and the
 * program carries on, while a lost connection ends it with code 3.
 */
#include "XErrorHandlers.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<int> gErrorCount{0};

int OnXError(Display* display, XErrorEvent* event)
{
  char text[128] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "juce-vst3-host: X error: %s (request %d.%d, resource 0x%lx)\n", text,
               event->request_code, event->minor_code, event->resourceid);
  ++gErrorCount;
  return 0;
}

int OnXIOError(Display*)
{
  std::fprintf(stderr, "juce-vst3-host: X connection lost\n");
  // Leaves without running destructors or exit handlers, which might still use the dead
  // connection.
  std::_Exit(3);
}
} // namespace

bool InstallXErrorHandlers()
{
  // Must come before the other Xlib calls.
  if (XInitThreads() == 0) return false;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) return false;
  XCloseDisplay(probe);
  return true;
}

int XErrorCount()
{
  return gErrorCount.load();
}
