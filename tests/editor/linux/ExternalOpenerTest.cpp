/*
 * Checks which links may be handed to an external program and how that program is started. A small
 * shell script takes the place of the opener and records its arguments, which are then compared
 * with the URL.
 */
#include "ExternalOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
TEST(ExternalOpener, OnlyWebAndMailLinksQualify)
{
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a b", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},
      {"brackle:/web/index.html", false},
      {"javascript:alert(1)", false},
      {"-e", false},
      {"--help", false},
      {"http:relative", false},
      {"https://", false},
      {"mailto:", false},
      {"https://example.com/\nsecond", false},
      {"smb://server/share", false},
      {"", false},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(IsExternallyOpenableURL(url), expected) << url;
  EXPECT_FALSE(IsExternallyOpenableURL(nullptr));
}

TEST(ExternalOpener, PassesTheURLAsOneArgumentWithoutAShell)
{
  const fs::path folder =
      fs::temp_directory_path() / ("brackle-opener-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path record = folder / "record";
  const fs::path program = folder / "fake-opener";
  {
    // The inner block closes the stream before the start: the text must be on disk, and Linux
    // refuses to execute a file still open for writing.
    std::ofstream script(program);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);

  // A shell would split this at the blank and the semicolon and run the touch command, whose file
  // is looked for below.
  const std::string url = "https://example.com/a b;$(touch " + (folder / "pwned").string() + ")'\"";
  const pid_t pid = SpawnExternalOpener(program.c_str(), url.c_str());
  ASSERT_GT(pid, 0);
  int status = 0;
  // The record is complete only once the child has ended; waiting also reaps it.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::ifstream in(record);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  EXPECT_FALSE(fs::exists(folder / "pwned"));

  EXPECT_EQ(SpawnExternalOpener(program.c_str(), "file:///etc/passwd"), -1);
  // A program that cannot be started is reported as -1 too, even for an acceptable link.
  EXPECT_EQ(SpawnExternalOpener((folder / "missing").c_str(), "https://example.com"), -1);
  fs::remove_all(folder);
}
} // namespace
