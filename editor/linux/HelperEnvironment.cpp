/*
 * Builds the variable list the helper is started with: host entries pass through a filter, then
 * fixed values are appended. A mark travels along when the heap setting was added here, and
 * ForgetHelperOnlyEnvironment later relies on that mark inside the helper to tell its own setting
 * from the host's.
 */
#include "HelperEnvironment.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kHeapVariable = "Malloc";
// Present when the heap setting came from the plug-in, not from the host's own environment.
constexpr const char* kHelperOnlyMark = "BRACKLE_HELPER_ONLY_HEAP";

bool Names(const char* entry, const char* name)
{
  const size_t length = std::strlen(name);
  // Equal first bytes are not enough: "MallocX=1" begins with "Malloc" but has 'X' where '=' must
  // stand.
  return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

bool IsReplaced(const char* entry)
{
  static const char* const kNames[] = {"GDK_BACKEND", "DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE",
                                       "GTK_A11Y",    "WAYLAND_DISPLAY",          kHelperOnlyMark};
  for (const char* name : kNames)
    if (Names(entry, name)) return true;
  return false;
}
} // namespace

std::vector<std::string> HelperEnvironment(const char* const* hostEnvironment)
{
  std::vector<std::string> environment;
  bool hostSetsHeap = false;
  for (const char* const* entry = hostEnvironment; entry && *entry; ++entry)
  {
    // Dropped rather than kept beside the new values, so no name appears twice. An inherited mark
    // goes too; it would make the helper remove a heap setting of the host.
    if (IsReplaced(*entry)) continue;
    hostSetsHeap = hostSetsHeap || Names(*entry, kHeapVariable);
    environment.emplace_back(*entry);
  }
  environment.emplace_back("GDK_BACKEND=x11");
  environment.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus");
  environment.emplace_back("NO_AT_BRIDGE=1");
  environment.emplace_back("GTK_A11Y=none");
  if (!hostSetsHeap)
  {
    environment.emplace_back(std::string(kHeapVariable) + "=1");
    environment.emplace_back(std::string(kHelperOnlyMark) + "=1");
  }
  return environment;
}

void ForgetHelperOnlyEnvironment()
{
  if (!std::getenv(kHelperOnlyMark)) return;
  ::unsetenv(kHeapVariable);
  ::unsetenv(kHelperOnlyMark);
}
