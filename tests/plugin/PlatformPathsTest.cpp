/*
 * Checks how folders are found on Linux: resources from a module's own path, user and system
 * folders from the environment, and preset and settings paths built on those. FakeBundle writes a
 * real bundle to disk for the lookups that need existing files, while the other bundle tests work
 * on path strings alone. ScopedEnv swaps environment variables and puts them back at the end of
 * its scope, so a test sees fixed values whatever the machine has set. The environment belongs to
 * the whole process, so these tests must not run on parallel threads.
 */
#include "PlatformPaths.h"
#include "TextBuffer.h"
#include "linux/ModuleBundle.h"
#include "linux/XdgFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Sets (or unsets, with nullptr) one environment variable for the life of the object.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const char* value) : mName(name)
  {
    // Copied into mOld at once, because the setenv or unsetenv below may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv(name)) mOld = old;
    // An empty string sets the variable to empty, which is a different state from unset. The XDG
    // test relies on having both.
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // An empty optional means the variable did not exist before, so it is removed again instead of
  // being left behind as an empty value.
  ~ScopedEnv()
  {
    if (mOld)
      ::setenv(mName.c_str(), mOld->c_str(), 1);
    else
      ::unsetenv(mName.c_str());
  }

private:
  // A copy, so the caller's name need not outlive the constructor.
  std::string mName;
  std::optional<std::string> mOld;
};

// A fake installed bundle in a fresh temporary folder whose name needs care in paths.
class FakeBundle : public testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps test programs running at the same time out of each other's folder. The
    // remove_all that follows clears what an aborted run with the same id may have left.
    root = fs::temp_directory_path() / ("brackle paths #%" + std::to_string(::getpid()));
    fs::remove_all(root);
    contents = root / "BRACKLE.vst3" / "Contents";
    fs::create_directories(contents / "x86_64-linux");
    fs::create_directories(contents / "Resources" / "web");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the test body starts.
    std::ofstream(contents / "x86_64-linux" / "BRACKLE.so") << "module";
    std::ofstream(contents / "Resources" / "web" / "index.html") << "<html></html>";
    std::ofstream(contents / "Resources" / "Factory.FXP") << "x";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
  fs::path contents;
};
} // namespace

TEST_F(FakeBundle, ModuleInsideABundleFindsItsResources)
{
  const std::string module = (contents / "x86_64-linux" / "BRACKLE.so").string();
  const ModuleBundle bundle(module.c_str());
  ASSERT_TRUE(bundle.IsBundle());
  // Path comparison counts a trailing slash as an extra empty element, so this also requires
  // BundleFolder to end without one.
  EXPECT_EQ(fs::path(bundle.BundleFolder()), root / "BRACKLE.vst3");

  TextBuffer folder;
  bundle.ResourceFolder(folder);
  EXPECT_EQ(fs::path(folder.Str()), contents / "Resources");
  bundle.ContainingFolder(folder);
  // Compared as text because ContainingFolder, unlike BundleFolder, has to end in a slash.
  EXPECT_EQ(std::string(folder.Str()), root.string() + "/");

  struct Case
  {
    const char* file;
    const char* extension;
    bool found;
  };
  // The path written ends in the extension as asked for; the file system decides on case.
  const Case cases[] = {{"web/index.html", "html", true},
                        {"Factory.fxp", "FXP", true},
                        {"web/index.html", "HTML", false},
                        {"web/missing.html", "html", false},
                        {"web/index.html", "css", false},
                        {"../BRACKLE.vst3/Contents/Resources/Factory.FXP", "FXP", false},
                        {"", "html", false}};
  for (const Case& c : cases)
  {
    TextBuffer path;
    // "Factory.fxp" asked for as "FXP" is found, since the name written is "Factory.FXP", the one
    // on disk. "web/index.html" asked for as "HTML" looks for "index.HTML" and fails, which needs
    // a case-sensitive file system under the temporary folder.
    EXPECT_EQ(bundle.GetResourcePath(c.file, c.extension, path), c.found) << c.file;
    if (c.found)
    {
      EXPECT_TRUE(fs::exists(path.Str())) << path.Str();
    }
    else
    {
      EXPECT_TRUE(path.Empty()) << path.Str();
    }
  }
}

TEST(ModuleBundle, LV2ModulesFindResourcesBesideThem)
{
  struct Case
  {
    const char* module;
    const char* bundle; // nullptr: no bundle
  };
  // An LV2 module has to sit directly in a folder named something.lv2. A folder called just
  // ".lv2", a subfolder in between, or a path without a file name gives no bundle.
  const Case cases[] = {{"/usr/lib/lv2/BRACKLE.lv2/BRACKLE_ui.so", "/usr/lib/lv2/BRACKLE.lv2"},
                        {"/home/u/.lv2/BRACKLE.lv2/BRACKLE.so", "/home/u/.lv2/BRACKLE.lv2"},
                        {"/usr/lib/lv2/.lv2/BRACKLE_ui.so", nullptr},
                        {"/usr/lib/lv2/BRACKLE.lv2/sub/BRACKLE_ui.so", nullptr},
                        {"/BRACKLE.lv2/", nullptr}};
  for (const Case& c : cases)
  {
    const ModuleBundle bundle(c.module);
    TextBuffer folder;
    bundle.ResourceFolder(folder);
    if (!c.bundle)
    {
      EXPECT_FALSE(bundle.IsBundle()) << c.module;
      continue;
    }
    ASSERT_TRUE(bundle.IsBundle()) << c.module;
    EXPECT_STREQ(bundle.BundleFolder(), c.bundle);
    EXPECT_STREQ(folder.Get(), c.bundle);
    bundle.ContainingFolder(folder);
    // "/usr/lib/lv2/" + "BRACKLE.lv2" gives the bundle again, so the containing folder must end in
    // a slash.
    EXPECT_EQ(std::string(folder.Str()) + "BRACKLE.lv2", c.bundle);
  }
}

TEST(ModuleBundle, ModulesOutsideABundleHaveNoResources)
{
  // Near misses of the VST3 shape: no bundle folder at all, a module directly under the .vst3
  // folder, Contents without a .vst3 parent, a bare file name and an empty path.
  for (const char* module : {"/usr/lib/libfoo.so", "/opt/BRACKLE.vst3/BRACKLE.so",
                             "/opt/Contents/x86_64-linux/BRACKLE.so", "BRACKLE.so", ""})
  {
    const ModuleBundle bundle(module);
    EXPECT_FALSE(bundle.IsBundle()) << module;
    TextBuffer folder;
    bundle.ResourceFolder(folder);
    EXPECT_TRUE(folder.Empty()) << module;
  }
  // The test program is no bundle: the path functions leave their input alone.
  TextBuffer path;
  path.Set("unchanged");
  PluginPath(path, "com.ombrel.vst3.Brackle");
  EXPECT_STREQ(path.Get(), "unchanged");
  // Here the outcome differs from PluginPath: the buffer still holding "unchanged" is emptied.
  BundleResourcePath(path, "com.ombrel.vst3.Brackle");
  EXPECT_TRUE(path.Empty());
  EXPECT_FALSE(
      GetResourcePathFromBundle("web/index.html", "html", path, "com.ombrel.vst3.Brackle"));
}

TEST(XdgFolders, EnvironmentValuesMustBeAbsolute)
{
  // Stays in force for the whole test, since the fallback below is built from HOME.
  ScopedEnv home("HOME", "/home/ada");
  TextBuffer folder;
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
    ConfigHomeFolder(folder);
    EXPECT_STREQ(folder.Get(), "/srv/config");
  }
  // Empty, relative and unset all lead to the .config folder under HOME. The cast gives the list
  // one element type; a bare nullptr would not compile here.
  for (const char* ignored : {"", "relative/config", static_cast<const char*>(nullptr)})
  {
    ScopedEnv config("XDG_CONFIG_HOME", ignored);
    ConfigHomeFolder(folder);
    EXPECT_STREQ(folder.Get(), "/home/ada/.config");
  }
  {
    ScopedEnv dirs("XDG_CONFIG_DIRS", "relative:/etc/one:/etc/two");
    SystemConfigFolder(folder);
    // The relative entry is skipped and the first absolute one wins; "/etc/two" is not reported.
    EXPECT_STREQ(folder.Get(), "/etc/one");
  }
  {
    ScopedEnv dirs("XDG_CONFIG_DIRS", nullptr);
    SystemConfigFolder(folder);
    EXPECT_STREQ(folder.Get(), "/etc/xdg");
  }
}

TEST(XdgFolders, UserDirsFileLines)
{
  // The last matching line wins, so MUSIC gives "Musik" and not "Old". $HOME is replaced by the
  // folder passed in and the closing slash is dropped. A relative value counts as not found.
  const char* text = "# comment\n"
                     "XDG_MUSIC_DIR=\"$HOME/Old\"\n"
                     "XDG_DESKTOP_DIR=\"relative\"\n"
                     "XDG_MUSIC_DIR=\"$HOME/Musik/\"\n"
                     "XDG_VIDEOS_DIR=\"/data/videos\"\n";
  struct Case
  {
    const char* key;
    bool found;
    const char* folder;
  };
  const Case cases[] = {{"MUSIC", true, "/home/ada/Musik"},
                        {"VIDEOS", true, "/data/videos"},
                        {"DESKTOP", false, ""},
                        {"PICTURES", false, ""}};
  for (const Case& c : cases)
  {
    TextBuffer folder;
    EXPECT_EQ(FindUserDir(text, c.key, "/home/ada", folder), c.found) << c.key;
    if (c.found)
    {
      EXPECT_STREQ(folder.Get(), c.folder) << c.key;
    }
  }
}

TEST(PlatformPaths, PresetAndConfigurationFolders)
{
  ScopedEnv home("HOME", "/home/ada");
  // Unset so that the paths below fall back to HOME; a value from the developer's own session
  // would change them.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  TextBuffer path;
  VST3PresetsPath(path, "ombrel", "BRACKLE", false);
  // Preset folders end in a slash, while the settings paths further down do not.
  EXPECT_STREQ(path.Get(), "/home/ada/.vst3/presets/ombrel/BRACKLE/");
  VST3PresetsPath(path, "ombrel", "BRACKLE", true);
  EXPECT_STREQ(path.Get(), "/usr/share/vst3/presets/ombrel/BRACKLE/");
  INIPath(path, "BRACKLE");
  EXPECT_STREQ(path.Get(), "/home/ada/.config/BRACKLE");
  AppSupportPath(path, false);
  EXPECT_STREQ(path.Get(), "/home/ada/.config");
  UserHomePath(path);
  EXPECT_STREQ(path.Get(), "/home/ada");
  AppGroupContainerPath(path, "group.com.ombrel.Brackle");
  // The buffer still held the home folder from the call before, so this shows that it is cleared.
  EXPECT_TRUE(path.Empty());
}
