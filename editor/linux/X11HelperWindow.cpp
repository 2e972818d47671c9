#include "X11HelperWindow.h"

#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

X11HelperWindow::X11HelperWindow(xcb_connection_t* connection, uint32_t window)
    : mConnection(connection), mWindow(window)
{
}

X11HelperWindow::~X11HelperWindow()
{
  xcb_destroy_window(mConnection, mWindow);
  FlushAndDiscardErrors();
  xcb_disconnect(mConnection);
}

std::unique_ptr<X11HelperWindow> X11HelperWindow::Create(int width, int height)
{
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection))
  {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem; ++i)
    xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  const uint32_t window = xcb_generate_id(connection);
  const uint32_t values[] = {screen->black_pixel};
  // Created unmapped below the root; AttachToParent moves it into the host's window.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                    static_cast<uint16_t>(width > 1 ? width : 1),
                    static_cast<uint16_t>(height > 1 ? height : 1), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  // A round trip: the server has made the window before anyone hears of it. A helper that
  // already runs embeds into it within a millisecond, from a connection of its own, and a
  // plug whose window the server does not know yet becomes a top-level window of its own.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  return std::make_unique<X11HelperWindow>(connection, window);
}

void* X11HelperWindow::GetHandle() const
{
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow));
}

void X11HelperWindow::AttachToParent(void* parent)
{
  const auto parentWindow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent));
  if (!parentWindow) return;
  xcb_reparent_window(mConnection, mWindow, parentWindow, 0, 0);
  xcb_map_window(mConnection, mWindow);
  FlushAndDiscardErrors();
}

void X11HelperWindow::SetFrame(int width, int height)
{
  const uint32_t values[] = {0, 0, static_cast<uint32_t>(width > 1 ? width : 1),
                             static_cast<uint32_t>(height > 1 ? height : 1)};
  xcb_configure_window(mConnection, mWindow,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  FlushAndDiscardErrors();
}

void X11HelperWindow::FlushAndDiscardErrors()
{
  xcb_flush(mConnection);
  // Nothing is selected on this connection, so whatever arrives is an error reply.
  while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
    std::free(event);
}

std::unique_ptr<IHelperWindow> CreateHelperWindow(int width, int height)
{
  return X11HelperWindow::Create(width, height);
}
