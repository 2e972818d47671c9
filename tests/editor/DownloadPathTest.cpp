/*
 * Checks how a name suggested by a download becomes a local path: first the reduction to a bare
 * file name, then the fresh folder made for each download, then the empty result when that folder
 * cannot be made.
 */
#include "DownloadPath.h"
#include "IWebViewImpl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(DownloadPath, SuggestedNamesKeepOnlyTheirLastComponent)
{
  struct Case
  {
    const char* suggested;
    const char* kept;
  };
  // Both slash kinds separate components, and a last component of "." or ".." counts as none.
  // Control bytes are dropped singly, so of an escape sequence the printable rest "[2J" stays;
  // bytes above 0x7f are kept.
  const Case cases[] = {
      {"preset.zip", "preset.zip"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.dll", "evil.dll"},
      {"dir/", ""},
      {"..", ""},
      {".", ""},
      {"a/..", ""},
      {"", ""},
      {"na\nme\x1b[2J.txt", "name[2J.txt"},
      {"\x7f", ""},
      {"caf\xc3\xa9.wav", "caf\xc3\xa9.wav"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SafeDownloadFileName(c.suggested), c.kept) << c.suggested;
  EXPECT_EQ(SafeDownloadFileName(nullptr), "");
}

TEST(DownloadPath, EveryDownloadGetsItsOwnPrivateFolderInTheTemporaryFolder)
{
  const fs::path tmp = fs::temp_directory_path();
  const char* hostile[] = {"../../.bashrc", "/etc/passwd", "..", "", "ok.zip"};
  std::string previousFolder;
  for (const char* name : hostile)
  {
    TextBuffer local;
    IWebViewImpl::GetLocalDownloadPathForFile(name, local);
    const fs::path path(local.Str());
    const fs::path folder = path.parent_path();
    EXPECT_EQ(folder.parent_path(), tmp) << name;
    EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
    EXPECT_NE(path.filename(), "..");
    EXPECT_NE(folder.string(), previousFolder) << "folders are not reused";
    previousFolder = folder.string();

    struct stat info = {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "only the owner may enter";
    fs::remove_all(folder);
  }
}

TEST(DownloadPath, NoPathWhenNoPrivateFolderCanBeMade)
{
  const char* previous = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  ::setenv("TMPDIR", "/nonexistent-brackle-tmp/below", 1);
  TextBuffer local;
  // Old content shows that a failure clears the buffer instead of leaving it alone.
  local.Set("stale");
  IWebViewImpl::GetLocalDownloadPathForFile("preset.zip", local);
  if (previous)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // Compared after TMPDIR is back, so a failure cannot affect later tests.
  EXPECT_EQ(local.Str(), "");
}
