#pragma once

#include <string>
#include <vector>

// The web view helper's environment, made from the host's. The helper gets GTK's X11 backend,
// no accessibility bridge and a session bus address that leads nowhere, so it leaves no
// session daemons behind.
//
// It also runs WebKit's heap as the system allocator ("Malloc=1", read by WebKit while its
// libraries load, before the helper's main): in the helper's process WebKit's own allocator
// now and then has two threads spinning on its lock for 0.4 to 1.3 s while a third sets up a
// new thread's cache, and the editor's window stands still meanwhile. The helper runs no page
// script, so the system allocator costs it nothing that shows. The setting is for the helper
// alone: its web content processes keep WebKit's allocator (and its hardening), see
// ForgetHelperOnlyEnvironment. A host that sets Malloc itself keeps its own value everywhere.
std::vector<std::string> HelperEnvironment(const char* const* hostEnvironment);

// Called first in the helper's main: removes what HelperEnvironment set for the helper alone,
// before WebKit starts any process that would inherit it.
void ForgetHelperOnlyEnvironment();
