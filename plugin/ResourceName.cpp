/*
 * Compares and cuts resource names by scanning C strings, without touching the file system or
 * keeping state between calls. Extensions are compared with ASCII case folding alone, so the
 * locale has no influence. Only "/" separates path components.
 */
#include "ResourceName.h"

#include "TextBuffer.h"

#include <cstring>

namespace
{
char AsciiLower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
  for (; *a && *b; ++a, ++b)
  {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  // Both strings must end together: "pn" against "png" stops with "g" left over and fails.
  return *a == *b;
}
} // namespace

bool ResourceExtensionMatches(const char* fileName, const char* extension)
{
  if (!fileName || !extension) return false;
  const char* dot = std::strrchr(fileName, '.');
  return EqualIgnoringAsciiCase(dot ? dot + 1 : fileName, extension);
}

void ResourceNameWithoutExtension(const char* fileName, TextBuffer& result)
{
  result.Clear();
  if (!fileName) return;
  const char* dot = std::strrchr(fileName, '.');
  result.Set(fileName, dot ? static_cast<int>(dot - fileName) : -1);
}

const char* LastPathComponent(const char* path)
{
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool PathLeavesItsFolder(const char* path)
{
  if (!path) return false;
  for (const char* component = path;;)
  {
    const char* end = std::strchr(component, '/');
    const size_t length = end ? static_cast<size_t>(end - component) : std::strlen(component);
    // Only a component of exactly two dots counts: "a/../b" matches, "a..b" does not.
    if (length == 2 && component[0] == '.' && component[1] == '.') return true;
    if (!end) return false;
    component = end + 1;
  }
}

void ResolveBundleID(const char* bundleID, TextBuffer& resolved)
{
  resolved.Set(bundleID);
  if (bundleID && std::strstr(bundleID, ".AUv3")) resolved.Append("Framework");
}
