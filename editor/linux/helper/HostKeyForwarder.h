#pragma once

typedef struct _XDisplay Display;

// A key event the page left alone, handed to the host as the X server would have delivered
// it had the plug-in's window held no web view: to the nearest ancestor of that window on
// which some client selected the event, unless a window on the way blocks its propagation.
// The event keeps its key code, modifier state and time; window and subwindow are those of
// the receiving window, the coordinates the pointer's. Returns false when no window takes it.
bool ForwardKeyToHost(Display* display, unsigned long pluginWindow, bool press, unsigned keycode,
                      unsigned state, unsigned long time);
