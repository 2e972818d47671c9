/*
 * Turns a suggested file name into a download path: the name is cut to its last component and
 * cleaned, then placed in a newly made, randomly named folder under the temporary folder.
 */
#include "DownloadPath.h"

#include "IWebViewImpl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <sys/stat.h>

std::string SafeDownloadFileName(const char* suggested)
{
  std::string name = suggested ? suggested : "";
  // Both separators count, so "a/b\c.txt" gives "c.txt", and a name ending in a separator becomes
  // empty.
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string clean;
  // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
  // compare below 0x20 and be dropped.
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  if (clean.empty() || clean == "." || clean == "..") return {};
  return clean;
}

namespace
{
std::string TemporaryFolder()
{
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, as the result would depend on the working directory.
  if (tmp && tmp[0] == '/') return tmp;
  return "/tmp";
}

std::string NewUUIDText()
{
  std::random_device device;
  unsigned char bytes[16];
  for (auto& b : bytes)
    b = static_cast<unsigned char>(device());
  // Sets the version 4 and variant bits of a random UUID: 0xFF becomes 0x4F here and 0xBF in byte
  // 8.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 hyphens and the terminator.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}
} // namespace

void IWebViewImpl::GetLocalDownloadPathForFile(const char* fileName, TextBuffer& localPath)
{
  // A fresh folder only its owner can enter, so nothing else in the shared temporary folder
  // can have prepared the name in advance.
  // No folder, no path: the caller cancels the download.
  localPath.Set("");
  for (int attempt = 0; attempt < 8; ++attempt)
  {
    const std::filesystem::path folder = std::filesystem::path(TemporaryFolder()) / NewUUIDText();
    // mkdir fails on an existing name, so success means this call made the folder; a failure moves
    // on to a new random name.
    if (::mkdir(folder.c_str(), 0700) != 0) continue;
    std::string name = SafeDownloadFileName(fileName);
    if (name.empty()) name = "download";
    localPath.Set((folder / name).c_str());
    return;
  }
}
