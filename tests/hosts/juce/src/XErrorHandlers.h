#pragma once

// JUCE installs X error handlers only inside a JUCEApplication; a plain main() has to do it
// itself, before JUCE or a plug-in opens a display, or the first X error (common with plug-in
// editors under a bare Xvfb) makes Xlib print and exit. Returns false when no display opens.
bool InstallXErrorHandlers();
int XErrorCount();
