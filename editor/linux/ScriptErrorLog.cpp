/*
 * Sends each script error to syslog and to one replaceable watcher.
 */
#include "ScriptErrorLog.h"

#include <syslog.h>
#include <utility>

namespace
{
std::function<void(const char*)>& Watcher()
{
  static std::function<void(const char*)> watcher;
  return watcher;
}
} // namespace

void LogScriptError(const char* text)
{
  ::syslog(LOG_USER | LOG_ERR, "Error %s", text ? text : "");
  // Null counts as empty text; an unset watcher is skipped.
  if (Watcher()) Watcher()(text ? text : "");
}

void SetScriptErrorWatcher(std::function<void(const char*)> watcher)
{
  Watcher() = std::move(watcher);
}
