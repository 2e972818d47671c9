#pragma once

// GTK parses its theme's style sheet, some thousands of rules, when the helper makes its first
// widget, and only then can WebKit start the web process. The helper therefore starts on a bare
// theme of its own and gives the desktop's theme back once the first page is shown; nothing GTK
// draws is seen before that, since the page covers the whole view. A theme the user named in
// GTK_THEME is left alone.
namespace StartupTheme
{
// Before gtk_init. False when the user named a theme.
bool Begin();
// After gtk_init: the bare theme is loaded, and GTK_THEME is no longer in the environment, so
// WebKit's processes and anything opened from the page see the user's own.
void Loaded();
// The desktop's theme again; later calls, and calls after a false Begin(), do nothing.
void End();
// End() after delayMs on the main loop, once: a page has loaded and its first picture is to be
// drawn before GTK reads the desktop's theme.
void EndAfter(unsigned delayMs);
} // namespace StartupTheme
