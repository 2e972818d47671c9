/*
 * Drives one X server connection: it owns a single top-level window, reads window pixels back as
 * 0xRRGGBB values and injects pointer and key input. CreateWindow sets the window that Focus,
 * Capture, MoveTo and TakeKeys work on, while CaptureWindow takes any window id and needs only the
 * connection. The constructor can finish without a connection, so Ok() has to be checked before
 * the other methods are used. Calls that change server state end in XSync, so the server has
 * handled them on return. Injected keys go to whichever window has the focus and show up in
 * TakeKeys only if that is this one.
 */
#include "X11Host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace
{
// Windows of the helper may vanish while we look at them.
int IgnoreErrors(Display*, XErrorEvent*)
{
  // Returning lets Xlib carry on, where its default handler would end the process. The failed call
  // then reports through its own result.
  return 0;
}
} // namespace

X11Host::X11Host()
{
  // A busy shared server may turn a connection away for a moment.
  for (int attempt = 0; attempt < 10 && !mDisplay; ++attempt)
  {
    // Ten attempts with nine pauses of 0.2 s, so the waiting adds up to at most 1.8 s.
    if (attempt > 0) ::usleep(200000);
    mDisplay = XOpenDisplay(nullptr);
  }
  if (!mDisplay) return;
  // The handler is set for the whole process, not just for this connection.
  XSetErrorHandler(IgnoreErrors);
  int event = 0, error = 0, major = 0, minor = 0;
  mXTest = XTestQueryExtension(mDisplay, &event, &error, &major, &minor);
}

X11Host::~X11Host()
{
  if (!mDisplay) return;
  DestroyWindow();
  XCloseDisplay(mDisplay);
}

void X11Host::CreateWindow(int width, int height)
{
  DestroyWindow();
  const int screen = DefaultScreen(mDisplay);
  mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                BlackPixel(mDisplay, screen), WhitePixel(mDisplay, screen));
  // Selected before mapping, or the MapNotify could be missed and the loop below would wait
  // forever.
  XSelectInput(mDisplay, mWindow,
               ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask);
  XMapRaised(mDisplay, mWindow);
  // Wait until it is on screen.
  XEvent event;
  do
    XWindowEvent(mDisplay, mWindow, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  // Focusing a window that is not yet viewable is an X error, so this has to follow the MapNotify.
  Focus();
}

void X11Host::DestroyWindow()
{
  if (!mWindow) return;
  XDestroyWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
  // Zero makes a second call do nothing and keeps TakeKeys from asking about a dead window.
  mWindow = 0;
}

void X11Host::Focus()
{
  XRaiseWindow(mDisplay, mWindow);
  XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
  XSync(mDisplay, False);
}

void X11Host::Unfocus()
{
  XSetInputFocus(mDisplay, None, RevertToNone, CurrentTime);
  XSync(mDisplay, False);
}

Image X11Host::Capture()
{
  return CaptureWindow(static_cast<uint32_t>(mWindow));
}

Image X11Host::CaptureWindow(uint32_t window)
{
  Image image;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(mDisplay, window, &attributes)) return image;
  XImage* x = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!x) return image;
  image.width = attributes.width;
  image.height = attributes.height;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  // The usual layout of a 24-bit visual is read row by row; anything else pixel by pixel.
  const bool direct = x->bits_per_pixel == 32 && x->byte_order == LSBFirst &&
                      x->red_mask == 0xFF0000 && x->green_mask == 0xFF00 && x->blue_mask == 0xFF;
  for (int y = 0; y < image.height; ++y)
  {
    uint32_t* row = &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)];
    if (direct)
    {
      // Source rows may be padded, so they advance by bytes_per_line; the destination is packed by
      // width.
      std::memcpy(row, x->data + static_cast<ptrdiff_t>(y) * x->bytes_per_line,
                  static_cast<size_t>(image.width) * 4);
      for (int x0 = 0; x0 < image.width; ++x0)
        row[x0] &= 0xFFFFFF;
    }
    else
      for (int x0 = 0; x0 < image.width; ++x0)
        row[x0] = static_cast<uint32_t>(XGetPixel(x, x0, y) & 0xFFFFFF);
  }
  XDestroyImage(x);
  return image;
}

int X11Host::ChildCount()
{
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return static_cast<int>(count);
}

bool X11Host::EmbeddedSize(int& width, int& height)
{
  // Our window > the plug-in's helper window > the helper's plug.
  ::Window window = mWindow;
  bool found = false;
  // Depth 0 steps to our window's first child, depth 1 to that child's first child. If either is
  // missing, the result is false and width and height stay untouched.
  for (int depth = 0; depth < 2; ++depth)
  {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count) || count == 0)
    {
      if (children) XFree(children);
      found = false;
      break;
    }
    window = children[0];
    XFree(children);
    found = true;
  }
  XWindowAttributes attributes;
  if (!found || !XGetWindowAttributes(mDisplay, window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void X11Host::MoveTo(int x, int y)
{
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  // XTest moves the pointer in root coordinates, so the window position is translated first.
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY,
                        &child);
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
  XSync(mDisplay, False);
}

void X11Host::Button(bool press)
{
  XTestFakeButtonEvent(mDisplay, 1, press ? True : False, CurrentTime);
  XSync(mDisplay, False);
}

void X11Host::Tap(unsigned long keysym)
{
  Tap(keysym, {});
}

void X11Host::Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
  for (const unsigned long modifier : modifiers)
    XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, modifier), True, CurrentTime);
  const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
  XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
  // Released in reverse: for {Control, Shift} both go down in that order, the key is tapped, then
  // Shift and Control come up.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, *it), False, CurrentTime);
  XSync(mDisplay, False);
}

std::vector<X11Host::Key> X11Host::TakeKeys()
{
  std::vector<Key> keys;
  XEvent event;
  // Takes only what has already arrived and never blocks. Index 0 gives the unshifted keysym, so
  // Shift+A reads as a lowercase a with Shift in the state.
  while (mWindow && XCheckWindowEvent(mDisplay, mWindow, KeyPressMask | KeyReleaseMask, &event))
    keys.push_back({event.type == KeyPress, XLookupKeysym(&event.xkey, 0), event.xkey.state,
                    event.xkey.send_event != 0});
  return keys;
}

void X11Host::Sync()
{
  XSync(mDisplay, False);
}
