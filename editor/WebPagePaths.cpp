/*
 * Locates the page to load and the folder that holds it, using string work and one bundle lookup.
 */
#include "WebPagePaths.h"

#include "PlatformPaths.h"
#include "TextBuffer.h"

#include <cstring>

std::string ResolvePagePath(const char* fileName, const char* bundleID)
{
  const std::string name = fileName ? fileName : "";
  if (!bundleID || !bundleID[0]) return name;
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  TextBuffer fullPath;
  if (!GetResourcePathFromBundle(("web/" + name).c_str(), extension.c_str(), fullPath, bundleID))
    return {};
  return fullPath.Str();
}

std::string PageRootFolder(const std::string& path)
{
  // Index 0 is never tested, so "/a.html" gives an empty result while "/web/a.html" gives "/web".
  for (size_t i = path.size(); i-- > 1;)
    if (path[i] == '/' || path[i] == '\\') return path.substr(0, i);
  return {};
}
