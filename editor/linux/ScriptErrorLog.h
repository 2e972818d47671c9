#pragma once

#include <functional>

// Script errors of the web view go to the system log as "Error <text>". Tests may watch
// them; the watcher is called on the UI thread in addition to the log.
void LogScriptError(const char* text);
void SetScriptErrorWatcher(std::function<void(const char*)> watcher);
