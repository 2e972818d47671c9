/*
 * Checks the environment built for a helper process and the clean-up that process later does on
 * its own. The first test feeds null-terminated host lists to HelperEnvironment and compares the
 * resulting entries by name. The second changes this process's real environment, so its steps
 * depend on their order.
 */
#include "HelperEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The entries of environment that set name (normally none or one).
std::vector<std::string> Settings(const std::vector<std::string>& environment,
                                  const std::string& name)
{
  std::vector<std::string> found;
  // The compared prefix includes the "=", so "MallocX=2" does not count as a setting of Malloc,
  // nor "GDK_BACKEND_X=1" as one of GDK_BACKEND.
  for (const std::string& entry : environment)
    if (entry.compare(0, name.size() + 1, name + "=") == 0) found.push_back(entry);
  return found;
}

using Strings = std::vector<std::string>;
} // namespace

TEST(HelperEnvironment, HostsVariablesPassExceptTheHelpersOwn)
{
  struct Case
  {
    const char* what;
    std::vector<const char*> host;
    // malloc and mark are complete expected lists: an empty one means the variable must be absent,
    // and a duplicate entry fails too.
    Strings kept, malloc, mark;
  };
  const Case cases[] = {
      {"a desktop's session",
       {"HOME=/home/u", "GDK_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus", "GTK_A11Y=atspi", "MallocX=2"},
       {"HOME=/home/u", "MallocX=2"},
       {"Malloc=1"},
       {"BRACKLE_HELPER_ONLY_HEAP=1"}},
      {"a host that sets the heap itself",
       {"HOME=/home/u", "Malloc=0"},
       {"HOME=/home/u"},
       {"Malloc=0"},
       {}},
      {"a mark left in the host's environment",
       {"BRACKLE_HELPER_ONLY_HEAP=7", "GDK_BACKEND_X=1"},
       {"GDK_BACKEND_X=1"},
       {"Malloc=1"},
       {"BRACKLE_HELPER_ONLY_HEAP=1"}},
  };
  for (const Case& c : cases)
  {
    std::vector<const char*> host = c.host;
    // The list carries no length, so a null pointer ends it, as in environ.
    host.push_back(nullptr);
    const Strings environment = HelperEnvironment(host.data());
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Settings(environment, "Malloc"), c.malloc);
    EXPECT_EQ(Settings(environment, "BRACKLE_HELPER_ONLY_HEAP"), c.mark);
    EXPECT_EQ(Settings(environment, "GDK_BACKEND"), Strings{"GDK_BACKEND=x11"});
    EXPECT_EQ(Settings(environment, "DBUS_SESSION_BUS_ADDRESS"),
              Strings{"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus"});
    EXPECT_EQ(Settings(environment, "NO_AT_BRIDGE"), Strings{"NO_AT_BRIDGE=1"});
    EXPECT_EQ(Settings(environment, "GTK_A11Y"), Strings{"GTK_A11Y=none"});
    EXPECT_TRUE(Settings(environment, "WAYLAND_DISPLAY").empty());
    for (const std::string& entry : c.kept)
      EXPECT_EQ(std::count(environment.begin(), environment.end(), entry), 1) << entry;
  }
  // A null host list still yields the default heap setting.
  EXPECT_EQ(Settings(HelperEnvironment(nullptr), "Malloc"), Strings{"Malloc=1"});
}

TEST(HelperEnvironment, TheHelperForgetsOnlyWhatWasSetForItAlone)
{
  ::setenv("Malloc", "1", 1);
  ::setenv("BRACKLE_HELPER_ONLY_HEAP", "1", 1);
  ForgetHelperOnlyEnvironment();
  EXPECT_EQ(std::getenv("Malloc"), nullptr);
  EXPECT_EQ(std::getenv("BRACKLE_HELPER_ONLY_HEAP"), nullptr);

  // The host's own setting stays for every process below the helper.
  ::setenv("Malloc", "1", 1);
  // The first call removed the mark, so Malloc now stands without it and must survive.
  ForgetHelperOnlyEnvironment();
  ASSERT_NE(std::getenv("Malloc"), nullptr);
  EXPECT_STREQ(std::getenv("Malloc"), "1");
  ::unsetenv("Malloc");
}
