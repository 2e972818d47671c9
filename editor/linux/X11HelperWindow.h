#pragma once

#include "IHelperWindow.h"

#include <cstdint>

struct xcb_connection_t;

// The editor's own X11 child window inside the host's window; the helper process embeds
// the web view into it. Uses its own xcb connection, so the host's X error handling is left
// alone and errors about windows that are already gone are simply discarded.
class X11HelperWindow final : public IHelperWindow
{
public:
  X11HelperWindow(xcb_connection_t* connection, uint32_t window);
  ~X11HelperWindow() override;
  X11HelperWindow(const X11HelperWindow&) = delete;
  X11HelperWindow& operator=(const X11HelperWindow&) = delete;

  // Opens the display named by DISPLAY; null when there is none.
  static std::unique_ptr<X11HelperWindow> Create(int width, int height);

  void* GetHandle() const override;
  void AttachToParent(void* parent) override;
  void SetFrame(int width, int height) override;
  uint32_t GetWindow() const { return mWindow; }

private:
  void FlushAndDiscardErrors();

  xcb_connection_t* mConnection;
  uint32_t mWindow;
};
