#pragma once

#include <string>

// The custom URL scheme that serves the editor page: URL texts are the scheme, a colon and
// the page's absolute path, percent-encoded; the handler serves only regular files below
// the web root.

// Percent-encodes every byte of path except the unreserved characters and "/".
std::string PercentEncodePath(const std::string& path);
// Decodes %XX escapes; false for a malformed escape or an encoded zero byte.
bool PercentDecode(const std::string& text, std::string& decoded);

// "<scheme>:<encoded path>".
std::string SchemeURLForPath(const std::string& scheme, const std::string& absolutePath);
// "file://<encoded path>" for an absolute path.
std::string FileURLForPath(const std::string& absolutePath);

// The file a request of the scheme names, or empty when it must be answered with 404: the
// URL does not start with "<scheme>:", its path is not absolute, has a "." or ".." segment or
// a bad escape, lies outside webRoot (symbolic links resolved), or is not a regular file.
std::string ResolveSchemeRequest(const std::string& scheme, const std::string& webRoot,
                                 const std::string& url);

// Content type by the file name's extension, compared exactly (case included).
const char* SchemeContentType(const std::string& path);
