#pragma once

typedef struct _XDisplay Display;

// A key event the page left alone, handed to the host as the X server would have delivered
// it had the plug-in's window held no web view, with hostFocus the window that had the
// keyboard before the page took it (or None/PointerRoot): to that window when it lies beside
// the plug-in's window; otherwise to the nearest ancestor of the plug-in's window on which
// some client selected the event, unless a window on the way blocks its propagation. The
// event keeps its key code, modifier state and time; window and subwindow are those of the
// receiving window, the coordinates the pointer's. With lendFocus (the page holds the
// keyboard) the host's window holds it while the key is delivered. Returns false when no
// window takes the key.
bool ForwardKeyToHost(Display* display, unsigned long pluginWindow, unsigned long hostFocus,
                      bool lendFocus, bool press, unsigned keycode, unsigned state,
                      unsigned long time);
