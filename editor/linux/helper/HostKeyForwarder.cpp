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

// The host's top-level window around window: the outermost ancestor a window manager
// manages (it carries WM_STATE), or, without one, the ancestor just below the root.
Window TopLevelOf(Display* display, Window window)
{
  const Atom wmState = XInternAtom(display, "WM_STATE", True);
  Window root = 0, managed = 0, below = window;
  for (Window at = window; at;)
  {
    if (wmState)
    {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, at, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                             &count, &after, &data) == Success &&
          type != None)
        managed = at;
      if (data) XFree(data);
    }
    const Window parent = ParentOf(display, at, root);
    if (!parent || parent == root) break;
    below = parent;
    at = parent;
  }
  return managed ? managed : below;
}

bool IsAncestor(Display* display, Window ancestor, Window window)
{
  Window root = 0;
  for (Window at = ParentOf(display, window, root); at; at = ParentOf(display, at, root))
  {
    if (at == ancestor) return true;
    if (at == root) break;
  }
  return false;
}
} // namespace

bool ForwardKeyToHost(Display* display, unsigned long pluginWindow, unsigned long hostFocus,
                      bool lendFocus, bool press, unsigned keycode, unsigned state,
                      unsigned long time)
{
  const long mask = press ? KeyPressMask : KeyReleaseMask;
  Window root = 0;
  Window child = pluginWindow;
  Window target = ParentOf(display, pluginWindow, root);
  const bool focusIsWindow = hostFocus > PointerRoot;
  if (focusIsWindow && !IsAncestor(display, hostFocus, pluginWindow))
  {
    // The keyboard is on a window beside the plug-in's (GTK 2 keeps it on a hidden child of
    // its top-level): X gives that window the keys, whatever lies under the pointer.
    target = hostFocus;
    child = 0;
  }
  else
  {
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
  }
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
  // The host has the keyboard back while it takes the key, as it would have without the page
  // (GTK 2 hosts such as Ardour act on some keys, Space among them, only then); the plug
  // takes it again afterwards.
  Window plugFocus = 0;
  int revert = 0;
  if (lendFocus)
  {
    XGetInputFocus(display, &plugFocus, &revert);
    XSetInputFocus(display, focusIsWindow ? hostFocus : TopLevelOf(display, target), RevertToParent,
                   CurrentTime);
  }
  const bool ok = XSendEvent(display, target, False, mask, &sent) != 0;
  if (lendFocus) XSetInputFocus(display, plugFocus, RevertToParent, CurrentTime);
  XFlush(display);
  return ok;
}
