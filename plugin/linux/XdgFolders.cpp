/*
 * Finds the user's home, configuration and media folders from environment variables, the password
 * database and user-dirs.dirs. HomeFolder is the base: ConfigHomeFolder falls back on it, and
 * UserDirFolder uses it both to expand "$HOME" and to build the default folder. Environment values
 * count only when absolute. An empty result means that no folder could be determined.
 */
#include "XdgFolders.h"

#include "TextBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const char* AbsoluteEnv(const char* name)
{
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

void RemoveTrailingSlashes(std::string& path)
{
  // The size test keeps the root folder "/" intact.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
}

bool ReadSmallFile(const char* path, std::string& text)
{
  constexpr size_t kMaxBytes = 1 << 16;
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  // Reads at most 65536 bytes; the rest of a longer file is ignored.
  text.resize(kMaxBytes);
  const size_t n = std::fread(text.data(), 1, kMaxBytes, file);
  std::fclose(file);
  text.resize(n);
  return true;
}

// Parses one line; true and the expanded value when it assigns the variable.
bool ParseUserDirLine(const std::string& line, const std::string& variable, const char* home,
                      std::string& value)
{
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, variable.size(), variable) != 0) return false;
  i += variable.size();
  // The quote must follow the equals sign directly, and the check also refuses longer variable
  // names that merely start the same way.
  if (line.compare(i, 2, "=\"") != 0) return false;
  i += 2;

  std::string raw;
  bool closed = false;
  for (; i < line.size(); ++i)
  {
    const char c = line[i];
    if (c == '"')
    {
      closed = true;
      break;
    }
    // A backslash is dropped and the character after it is taken literally, so an escaped quote
    // does not end the value.
    if (c == '\\' && i + 1 < line.size()) ++i;
    raw.push_back(line[i]);
  }
  if (!closed) return false;

  // With home "/home/u", "$HOME/Music" becomes "/home/u/Music". "$HOMEX" is not expanded and,
  // being relative, fails below.
  if (raw.compare(0, 5, "$HOME") == 0 && (raw.size() == 5 || raw[5] == '/'))
  {
    if (!home || home[0] != '/') return false;
    value = home + raw.substr(5);
  }
  else if (!raw.empty() && raw[0] == '/')
    value = raw;
  else
    return false;
  RemoveTrailingSlashes(value);
  return true;
}
} // namespace

void HomeFolder(TextBuffer& folder)
{
  folder.Clear();
  if (const char* home = AbsoluteEnv("HOME"))
  {
    folder.Set(home);
    return;
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fallback size.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* result = nullptr;
  // getpwuid_r also returns 0 when the user has no entry; only a null result shows that.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/')
    folder.Set(result->pw_dir);
}

void ConfigHomeFolder(TextBuffer& folder)
{
  if (const char* configHome = AbsoluteEnv("XDG_CONFIG_HOME"))
  {
    folder.Set(configHome);
    return;
  }
  HomeFolder(folder);
  if (!folder.Empty()) folder.Append("/.config");
}

void SystemConfigFolder(TextBuffer& folder)
{
  folder.Set("/etc/xdg");
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  if (!dirs) return;
  for (const char* entry = dirs;;)
  {
    const char* end = std::strchr(entry, ':');
    const size_t length = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
    // The first absolute entry wins: "rel::/opt/xdg:/etc" gives "/opt/xdg". With none, the default
    // set above stays.
    if (length > 0 && entry[0] == '/')
    {
      folder.Set(entry, static_cast<int>(length));
      return;
    }
    if (!end) return;
    entry = end + 1;
  }
}

bool FindUserDir(const char* fileText, const char* key, const char* home, TextBuffer& folder)
{
  if (!fileText || !key) return false;
  const std::string variable = std::string("XDG_") + key + "_DIR";
  const std::string text(fileText);
  bool found = false;
  std::string value;
  for (size_t start = 0; start <= text.size();)
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string candidate;
    if (ParseUserDirLine(text.substr(start, end - start), variable, home, candidate))
    {
      // The scan goes on after a match, so the last valid assignment wins, as it would in a shell.
      value = candidate;
      found = true;
    }
    start = end + 1;
  }
  if (found) folder.Set(value.c_str());
  return found;
}

void UserDirFolder(const char* key, const char* fallbackName, TextBuffer& folder)
{
  TextBuffer home;
  HomeFolder(home);
  TextBuffer dirsFile;
  ConfigHomeFolder(dirsFile);
  std::string text;
  if (!dirsFile.Empty())
  {
    dirsFile.Append("/user-dirs.dirs");
    if (ReadSmallFile(dirsFile.Get(), text) && FindUserDir(text.c_str(), key, home.Get(), folder))
      return;
  }
  folder.Clear();
  if (home.Empty()) return;
  folder.Set(home.Get());
  folder.Append('/');
  folder.Append(fallbackName);
}
