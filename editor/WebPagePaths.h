#pragma once

#include <string>

// Full path of the page to load: "web/<fileName>" in the bundle's resources when bundleID
// is non-empty (empty when missing), otherwise fileName itself.
std::string ResolvePagePath(const char* fileName, const char* bundleID);

// The folder part of path, without the trailing separator; empty when there is none.
std::string PageRootFolder(const std::string& path);
