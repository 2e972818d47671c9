/*
 * Checks whether a link may be handed to an outside program and starts that program with it.
 */
#include "ExternalOpener.h"

#include <cctype>
#include <cstring>
#include <spawn.h>
#include <string_view>

extern char** environ;

bool IsExternallyOpenableURL(const char* url)
{
  if (!url) return false;
  // The cast matters where char is signed: UTF-8 bytes above 0x7F would compare as negative and be
  // refused.
  for (const char* c = url; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
  const char* colon = std::strchr(url, ':');
  if (!colon) return false;
  std::string_view scheme(url, static_cast<size_t>(colon - url));
  const auto equals = [&](const char* name)
  {
    if (scheme.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(scheme[i])) != name[i]) return false;
    return true;
  };
  if (equals("mailto")) return colon[1] != '\0';
  return (equals("http") || equals("https")) && std::strncmp(colon + 1, "//", 2) == 0 &&
         colon[3] != '\0';
}

pid_t SpawnExternalOpener(const char* program, const char* url)
{
  if (!program || !IsExternallyOpenableURL(url)) return -1;
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}
