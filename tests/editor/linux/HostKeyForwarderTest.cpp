// Where a key the page hands back lands: the host's windows are made here on an X server of
// the test's own, one client plays the host, another the web view's helper.
#include "HostKeyForwarder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>

namespace
{
struct Received
{
  int type;
  Window window;
  Window subwindow;
  unsigned keycode;
  unsigned state;
  bool synthetic;
};

class HostKeyForwarder : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
  }
  void TearDown() override { Drop(); }

  void Build()
  {
    mHost = XOpenDisplay(nullptr);
    mHelper = XOpenDisplay(nullptr);
    ASSERT_TRUE(mHost && mHelper);
    const Window root = DefaultRootWindow(mHost);
    // top > middle > plug-in window, and a window beside middle.
    mTop = XCreateSimpleWindow(mHost, root, 0, 0, 400, 300, 0, 0, 0);
    mMiddle = XCreateSimpleWindow(mHost, mTop, 10, 10, 300, 200, 0, 0, 0);
    mPlugin = XCreateSimpleWindow(mHost, mMiddle, 0, 0, 300, 200, 0, 0, 0);
    mBeside = XCreateSimpleWindow(mHost, mTop, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(mHost, mTop, KeyPressMask | KeyReleaseMask);
    XSelectInput(mHost, mBeside, KeyPressMask | KeyReleaseMask);
    XMapSubwindows(mHost, mMiddle);
    XMapSubwindows(mHost, mTop);
    XMapWindow(mHost, mTop);
    XSync(mHost, False);
  }

  void Drop()
  {
    if (mHelper) XCloseDisplay(mHelper);
    if (mHost)
    {
      if (mTop) XDestroyWindow(mHost, mTop);
      XCloseDisplay(mHost);
    }
    mHost = mHelper = nullptr;
    mTop = 0;
  }

  // The next key event the host's client gets, if one comes.
  std::optional<Received> NextKey()
  {
    XSync(mHelper, False);
    XSync(mHost, False);
    XEvent event;
    for (int i = 0; i < 200; ++i)
    {
      while (XPending(mHost))
      {
        XNextEvent(mHost, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
          return Received{event.type,         event.xkey.window, event.xkey.subwindow,
                          event.xkey.keycode, event.xkey.state,  event.xkey.send_event != 0};
      }
      XSync(mHost, False);
    }
    return std::nullopt;
  }

  Display* mHost = nullptr;
  Display* mHelper = nullptr;
  Window mTop = 0, mMiddle = 0, mPlugin = 0, mBeside = 0;
};

// The host's key focus decides: on an ancestor of the plug-in's window (or none), X would
// give the key to the nearest ancestor that wants it, unless one on the way blocks it; on a
// window beside the plug-in's (a GTK 2 host's hidden focus window), to that window.
TEST_F(HostKeyForwarder, LandsWhereXWouldDeliverIt)
{
  enum Setup
  {
    kPlain,
    kMiddleSelects,
    kMiddleBlocks,
    kFocusBeside,
    kFocusOnTop
  };
  const struct
  {
    const char* name;
    Setup setup;
    bool press;
    bool delivered;
  } cases[] = {
      {"no focus: nearest ancestor that selects keys", kPlain, true, true},
      {"release, likewise", kPlain, false, true},
      {"a nearer ancestor that selects keys", kMiddleSelects, true, true},
      {"an ancestor blocking propagation", kMiddleBlocks, true, false},
      {"focus on a window beside", kFocusBeside, true, true},
      {"focus on an ancestor", kFocusOnTop, true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Build();
    if (c.setup == kMiddleSelects) XSelectInput(mHost, mMiddle, KeyPressMask);
    if (c.setup == kMiddleBlocks)
    {
      XSetWindowAttributes attributes{};
      attributes.do_not_propagate_mask = KeyPressMask;
      XChangeWindowAttributes(mHost, mMiddle, CWDontPropagate, &attributes);
    }
    XSync(mHost, False);
    const Window focus = c.setup == kFocusBeside ? mBeside : c.setup == kFocusOnTop ? mTop : None;
    const bool sent =
        ForwardKeyToHost(mHelper, mPlugin, focus, false, c.press, 38, ShiftMask | (1u << 13), 1234);
    const std::optional<Received> got = NextKey();
    EXPECT_EQ(sent, c.delivered);
    ASSERT_EQ(got.has_value(), c.delivered);
    if (got)
    {
      const Window window = c.setup == kMiddleSelects ? mMiddle
                            : c.setup == kFocusBeside ? mBeside
                                                      : mTop;
      const Window child = c.setup == kMiddleSelects ? mPlugin
                           : c.setup == kFocusBeside ? None
                                                     : mMiddle;
      EXPECT_EQ(got->type, c.press ? KeyPress : KeyRelease);
      EXPECT_EQ(got->window, window);
      EXPECT_EQ(got->subwindow, child);
      EXPECT_EQ(got->keycode, 38u);
      EXPECT_EQ(got->state, ShiftMask | (1u << 13)) << "modifiers and keyboard group are kept";
      EXPECT_TRUE(got->synthetic);
    }
    Drop();
  }
}
} // namespace
