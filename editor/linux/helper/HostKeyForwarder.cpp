#include "HostKeyForwarder.h"

#include <X11/Xlib.h>

namespace
{
Window ParentOf(Display* display, Window window, Window& root)
{
  Window parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}
} // namespace

bool ForwardKeyToHost(Display* display, unsigned long pluginWindow, bool press, unsigned keycode,
                      unsigned state, unsigned long time)
{
  const long mask = press ? KeyPressMask : KeyReleaseMask;
  Window root = 0;
  Window child = pluginWindow;
  Window target = ParentOf(display, pluginWindow, root);
  // The plug-in's own window selects no keys; its ancestors are the host's.
  while (target && target != root)
  {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, target, &attributes)) return false;
    if (attributes.all_event_masks & mask) break;
    if (attributes.do_not_propagate_mask & mask) return false;
    child = target;
    target = ParentOf(display, target, root);
  }
  if (!target || target == root) return false;

  XKeyEvent event{};
  event.type = press ? KeyPress : KeyRelease;
  event.send_event = True;
  event.display = display;
  event.window = target;
  event.root = root;
  event.subwindow = child;
  event.time = time;
  event.state = state;
  event.keycode = keycode;
  event.same_screen = True;
  Window pointerRoot = 0, pointerChild = 0;
  unsigned buttons = 0;
  XQueryPointer(display, target, &pointerRoot, &pointerChild, &event.x_root, &event.y_root,
                &event.x, &event.y, &buttons);
  XEvent sent{};
  sent.xkey = event;
  const bool ok = XSendEvent(display, target, False, mask, &sent) != 0;
  XFlush(display);
  return ok;
}
