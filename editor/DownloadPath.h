#pragma once

#include <string>

// The last path component of a file name suggested by a server, with control characters
// removed; empty when nothing usable remains (empty, "." or "..").
std::string SafeDownloadFileName(const char* suggested);
