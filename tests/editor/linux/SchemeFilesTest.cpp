/*
 * Checks how local files are served through a custom URL scheme: the content type chosen from a
 * path, the escaping of paths into URLs and back, and the resolving of a request URL to a file
 * under one root folder. The resolver tests share a fixture that builds a real folder tree for
 * each test, and they read an empty string as a refusal.
 */
#include "SchemeFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
TEST(SchemeFiles, ContentTypeByExactExtension)
{
  // Only the last extension of the final path component counts, and case matters: archive.tar.js
  // is a script, while .PNG and a dot in a folder name fall back to text/plain.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/index.html", "text/html"},
      {"/a/style.css", "text/css"},
      {"/a/app.js", "text/javascript"},
      {"/a/p.jpg", "image/jpeg"},
      {"/a/p.jpeg", "image/jpeg"},
      {"/a/i.svg", "image/svg+xml"},
      {"/a/d.json", "text/json"},
      {"/path/file.PNG", "text/plain"},
      {"/a/INDEX.HTML", "text/plain"},
      {"/a.html/noextension", "text/plain"},
      {"/a/archive.tar.js", "text/javascript"},
  };
  for (const auto& [path, type] : cases)
    EXPECT_STREQ(SchemeContentType(path), type) << path;
}

TEST(SchemeFiles, URLsEscapeWhatAPathMayHold)
{
  EXPECT_EQ(SchemeURLForPath("brackle", "/tmp/we b#1%/index.html"),
            "brackle:/tmp/we%20b%231%25/index.html");
  // Escaping works byte by byte, so the two UTF-8 bytes C3 A9 become %C3%A9; a bare question mark
  // would start a query.
  EXPECT_EQ(FileURLForPath("/tmp/x?y/\xC3\xA9.zip"), "file:///tmp/x%3Fy/%C3%A9.zip");
  std::string decoded;
  ASSERT_TRUE(PercentDecode("/tmp/we%20b%231%25/index.html", decoded));
  EXPECT_EQ(decoded, "/tmp/we b#1%/index.html");
  // Truncated escapes, non-hex digits and an encoded zero byte must all fail; a zero byte would
  // end the path early in C file calls.
  for (const char* bad : {"%", "%4", "%zz", "a%00b"})
    EXPECT_FALSE(PercentDecode(bad, decoded)) << bad;
}

class SchemeRequests : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The space, # and % make every fixture URL depend on correct escaping, and the process id
    // keeps parallel runs apart.
    mBase = fs::temp_directory_path() / ("brackle scheme #%" + std::to_string(::getpid()));
    // Leftovers must go first, since create_symlink throws if the link already exists.
    fs::remove_all(mBase);
    fs::create_directories(mBase / "web" / "js");
    std::ofstream(mBase / "web" / "index.html") << "<html></html>";
    std::ofstream(mBase / "web" / "js" / "app.js") << "1";
    std::ofstream(mBase / "secret.txt") << "outside";
    fs::create_symlink(mBase / "secret.txt", mBase / "web" / "link.txt");
    fs::create_directories(mBase / "web-other");
    std::ofstream(mBase / "web-other" / "x.html") << "sibling";
    mRoot = (mBase / "web").string();
  }
  void TearDown() override { fs::remove_all(mBase); }

  std::string Resolve(const std::string& url)
  {
    return ResolveSchemeRequest("brackle", mRoot, url);
  }
  std::string Url(const std::string& path) { return SchemeURLForPath("brackle", path); }

  fs::path mBase;
  std::string mRoot;
};

TEST_F(SchemeRequests, ServesFilesBelowTheWebFolder)
{
  EXPECT_EQ(Resolve(Url(mRoot + "/index.html")), mRoot + "/index.html");
  EXPECT_EQ(Resolve(Url(mRoot + "/js/app.js") + "?v=2#top"), mRoot + "/js/app.js");
  EXPECT_EQ(Resolve("brackle://" + PercentEncodePath(mRoot + "/index.html")),
            mRoot + "/index.html");
}

TEST_F(SchemeRequests, RefusesEverythingElseWith404)
{
  // Suffixes added after Url() reach the resolver as written; inside it, %2E would become %252E.
  // The secret and sibling files exist, so their refusal cannot come from a missing file.
  const std::string cases[] = {
      Url(mBase.string() + "/secret.txt"),                 // absolute path outside the folder
      "brackle:/etc/hostname",                             // absolute escape
      Url(mRoot) + "/../secret.txt",                       // dot-dot segment
      Url(mRoot) + "/%2E%2E/secret.txt",                   // encoded dot-dot segment
      Url(mRoot) + "/js/%2e%2e/%2e%2e/secret.txt",         // lower-case escapes
      Url(mRoot) + "/./index.html",                        // dot segment
      Url(mRoot + "/link.txt"),                            // symbolic link leading out
      Url(mBase.string() + "/web-other/x.html"),           // sibling sharing the folder's prefix
      Url(mRoot),                                          // the folder itself
      Url(mRoot + "/js"),                                  // a folder
      Url(mRoot + "/missing.html"),                        // no such file
      Url(mRoot) + "/index.html%00.js",                    // encoded zero byte
      "other:" + PercentEncodePath(mRoot + "/index.html"), // another scheme
      "brackle:relative/index.html",                       // not absolute
      "brackle:",                                          // nothing at all
  };
  for (const std::string& url : cases)
    EXPECT_EQ(Resolve(url), "") << url;
  // An empty root must match nothing, although it is a prefix of every path.
  EXPECT_EQ(ResolveSchemeRequest("brackle", "", Url(mRoot + "/index.html")), "");
}
} // namespace
