#pragma once

#include "Image.h"

#include <cstdint>
#include <vector>

// The host's side of the X server: a top-level window the editor is embedded into, its
// pixels, and real input (XTest), as a user at the host's window would give it. The window
// sits at the root's origin, raised and focused, as a window manager would leave the host's
// editor window.
class X11Host
{
public:
  // A key event that reached the host's window.
  struct Key
  {
    bool press;
    unsigned long keysym;
    unsigned state;
    bool synthetic;
  };

  // Connects to DISPLAY; Ok() is false when there is no server.
  X11Host();
  ~X11Host();
  X11Host(const X11Host&) = delete;
  X11Host& operator=(const X11Host&) = delete;

  bool Ok() const { return mDisplay != nullptr; }
  bool HasXTest() const { return mXTest; }

  // A new mapped top-level window of this size (the previous one is destroyed).
  void CreateWindow(int width, int height);
  void DestroyWindow();
  uint32_t Window() const { return static_cast<uint32_t>(mWindow); }
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }
  void Focus();
  // No window has the keyboard (X discards key events) until something focuses one.
  void Unfocus();

  Image Capture();
  // Any window of the server, through this connection: a second X11Host can watch the first
  // one's window from another thread.
  Image CaptureWindow(uint32_t window);
  // Children of the window, and the size of the view embedded in the plug-in's child window.
  int ChildCount();
  bool EmbeddedSize(int& width, int& height);

  // Pointer and keys through XTest, in window coordinates.
  void MoveTo(int x, int y);
  void Button(bool press);
  // Presses and releases the key of an X keysym.
  void Tap(unsigned long keysym);
  // The same with modifier keys (X keysyms) held down around it.
  void Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers);
  // Key events the window received since the last call, oldest first.
  std::vector<Key> TakeKeys();
  void Sync();

private:
  struct _XDisplay* mDisplay = nullptr;
  unsigned long mWindow = 0;
  bool mXTest = false;
};
