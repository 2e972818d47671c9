/*
 * Translates between file paths and URLs and decides which file a page request may read.
 * ResolveSchemeRequest strips the scheme, query and fragment, decodes the rest, and then checks
 * the path twice against the web root: once as text and once with symbolic links resolved. Refusal
 * at any step is an empty string. SchemeContentType picks the type to report from the file name
 * alone.
 */
#include "SchemeFiles.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
bool IsUnreserved(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string RealPath(const std::string& path)
{
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return {};
  return resolved;
}

// Looks at whole segments, so "/a/../b" is caught while "/a..b" is not. The loop also visits an
// empty last segment.
bool HasDotSegment(const std::string& path)
{
  size_t start = 0;
  while (start <= path.size())
  {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsBelow(const std::string& path, const std::string& folder)
{
  // The character after the folder must be a slash, so "/web2/a" is not below "/web". The folder
  // must therefore come without a trailing slash, and the folder itself does not count.
  return !folder.empty() && path.size() > folder.size() + 1 &&
         path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}
} // namespace

std::string PercentEncodePath(const std::string& path)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path)
  {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte) || byte == '/')
      out.push_back(c);
    else
    {
      out.push_back('%');
      // The high and low half of the byte each give one digit: a space, 0x20, becomes "%20". The
      // unsigned byte keeps the index from going negative.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

bool PercentDecode(const std::string& text, std::string& decoded)
{
  decoded.clear();
  for (size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] != '%')
    {
      decoded.push_back(text[i]);
      continue;
    }
    // Two digits must follow the percent sign, so "%4" at the end is refused.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    // "%00" is refused because a zero byte would cut the path short in the C calls that take it
    // later.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::string SchemeURLForPath(const std::string& scheme, const std::string& absolutePath)
{
  return scheme + ":" + PercentEncodePath(absolutePath);
}

std::string FileURLForPath(const std::string& absolutePath)
{
  return "file://" + PercentEncodePath(absolutePath);
}

std::string ResolveSchemeRequest(const std::string& scheme, const std::string& webRoot,
                                 const std::string& url)
{
  const std::string prefix = scheme + ":";
  if (scheme.empty() || url.compare(0, prefix.size(), prefix) != 0) return {};
  std::string rest = url.substr(prefix.size());
  // Cut before decoding, so an encoded "%3F" remains part of the file name.
  const size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.erase(cut);
  // An empty authority ("scheme:///path") names the same path.
  if (rest.compare(0, 3, "///") == 0) rest.erase(0, 2);
  std::string path;
  // The dot check runs on the decoded path, so "%2e%2e" is seen as "..".
  if (!PercentDecode(rest, path) || path.empty() || path[0] != '/' || HasDotSegment(path))
    return {};
  if (!IsBelow(path, webRoot)) return {};
  const std::string realRoot = RealPath(webRoot);
  const std::string realFile = RealPath(path);
  struct stat info
  {
  };
  // A link inside the root may point outside it, so the resolved file is compared with the
  // resolved root. Folders and devices are refused too.
  if (!IsBelow(realFile, realRoot) || ::stat(realFile.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode))
    return {};
  return realFile;
}

const char* SchemeContentType(const std::string& path)
{
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Searching just the last segment keeps a dot in a folder name from counting: "/a.b/readme" has
  // no extension.
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  struct Entry
  {
    const char* extension;
    const char* type;
  };
  static const Entry kTypes[] = {{"html", "text/html"},     {"css", "text/css"},
                                 {"js", "text/javascript"}, {"jpg", "image/jpeg"},
                                 {"jpeg", "image/jpeg"},    {"svg", "image/svg+xml"},
                                 {"json", "text/json"}};
  for (const Entry& entry : kTypes)
    if (extension == entry.extension) return entry.type;
  return "text/plain";
}
