// The bundle's Contents/Resources/moduleinfo.json against what the loaded module reports
// through its factory: a host that lists the plug-in from the file sees what loading it
// would show.
#include "HostRig.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace Steinberg;

namespace
{
using Json = nlohmann::json;

std::string BundlePath()
{
  std::string path = std::getenv("BRACKLE_VST3_BUNDLE");
  // Without this, "/x/BRACKLE.vst3/" would give an empty name after its last slash. A path of just
  // "/" is kept.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// Null when the bundle has no file or it is not JSON.
Json ReadModuleInfo()
{
  std::ifstream in(BundlePath() + "/Contents/Resources/moduleinfo.json", std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  // The false turns exceptions off: bad JSON comes back as a discarded value, which the next line
  // maps to null.
  Json info = Json::parse(text.str(), nullptr, false);
  return info.is_discarded() ? Json(nullptr) : info;
}

// Writes the 16 bytes in memory order as 32 upper-case digits. The cast matters where char is
// signed: byte 0xAB would otherwise widen to FFFFFFAB, and the three-byte buffer would keep only
// "FF".
std::string Hex(const TUID cid)
{
  std::string text;
  char byte[3];
  for (int i = 0; i < 16; ++i)
  {
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(cid[i]));
    text += byte;
  }
  return text;
}

// A factory field that fills its whole array has no terminator, so the length search stops at the
// array size.
std::string CText(const char* field, size_t size)
{
  return std::string(field, strnlen(field, size));
}

// Comparing whole sets reports missing and surplus keys alike, whatever their order in the file.
std::set<std::string> Keys(const Json& object)
{
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items())
    keys.insert(key);
  return keys;
}

// A third-party bundle without module info skips these tests, while BRACKLE without it fails. Both
// the skip and the fatal assertion in SetUp keep the test body from running, so the tests can
// index info as an object.
class ModuleInfo : public testing::Test
{
protected:
  void SetUp() override
  {
    info = ReadModuleInfo();
    if (info.is_null() && !vst3test::IsBrackle()) GTEST_SKIP() << "the bundle has no module info";
    ASSERT_TRUE(info.is_object()) << "no readable moduleinfo.json in " << BundlePath();
  }
  Json info;
};

TEST_F(ModuleInfo, HasTheFormatsKeysAndNoOthers)
{
  EXPECT_EQ(Keys(info), (std::set<std::string>{"Name", "Version", "Factory Info", "Classes"}));
  EXPECT_EQ(Keys(info["Factory Info"]),
            (std::set<std::string>{"Vendor", "URL", "E-Mail", "Flags"}));
  EXPECT_EQ(Keys(info["Factory Info"]["Flags"]),
            (std::set<std::string>{"Unicode", "Classes Discardable", "Component Non Discardable"}));
  // Iterating a JSON null visits nothing, so without this check the loop below could pass without
  // testing a class.
  ASSERT_TRUE(info["Classes"].is_array());
  for (const Json& c : info["Classes"])
    EXPECT_EQ(Keys(c),
              (std::set<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                     "Sub Categories", "Class Flags", "Cardinality", "Snapshots"}));
}

TEST_F(ModuleInfo, NamesTheBundleAndTheProductVersion)
{
  // For "/x/BRACKLE.vst3" this gives "BRACKLE.vst3", and the next line cuts it to "BRACKLE".
  const std::string bundle = BundlePath().substr(BundlePath().find_last_of('/') + 1);
  EXPECT_EQ(info["Name"], bundle.substr(0, bundle.rfind(".vst3")));
  // A one-class module: its version is the class's.
  EXPECT_EQ(info["Version"], vst3test::TheClass().version);
}

TEST_F(ModuleInfo, FactoryInfoIsTheFactorys)
{
  const PFactoryInfo factory = vst3test::TheModule().FactoryInfo();
  const Json& f = info["Factory Info"];
  EXPECT_EQ(f["Vendor"], CText(factory.vendor, sizeof factory.vendor));
  EXPECT_EQ(f["URL"], CText(factory.url, sizeof factory.url));
  EXPECT_EQ(f["E-Mail"], CText(factory.email, sizeof factory.email));
  const struct
  {
    const char* key;
    int32 bit;
  } flags[] = {{"Unicode", PFactoryInfo::kUnicode},
               {"Classes Discardable", PFactoryInfo::kClassesDiscardable},
               {"Component Non Discardable", PFactoryInfo::kComponentNonDiscardable}};
  // The comparison yields a bool, and a JSON number never equals a JSON boolean, so the file must
  // hold true or false, not 1 or 0.
  for (const auto& flag : flags)
    EXPECT_EQ(f["Flags"][flag.key], (factory.flags & flag.bit) != 0) << flag.key;
}

TEST_F(ModuleInfo, ListsEveryClassOfTheFactoryWithItsInformation)
{
  const auto classes = vst3test::TheModule().Classes();
  // Fatal, because the loop pairs entries by index. The file must therefore list the classes in
  // the factory's order as well as in the same number.
  ASSERT_EQ(info["Classes"].size(), classes.size());
  for (size_t i = 0; i < classes.size(); ++i)
  {
    SCOPED_TRACE("class " + std::to_string(i));
    const vst3host::ClassInfo& expected = classes[i];
    const Json& c = info["Classes"][i];
    EXPECT_EQ(c["CID"], Hex(expected.cid));
    EXPECT_EQ(c["Category"], expected.category);
    EXPECT_EQ(c["Name"], expected.name);
    EXPECT_EQ(c["Vendor"], expected.vendor);
    EXPECT_EQ(c["Version"], expected.version);
    EXPECT_EQ(c["SDKVersion"], expected.sdkVersion);
    EXPECT_EQ(c["Class Flags"], expected.classFlags);
    EXPECT_EQ(c["Cardinality"], expected.cardinality);
    ASSERT_TRUE(c["Sub Categories"].is_array());
    // The file has an array where the factory has one string: ["Fx", "Distortion"] is joined to
    // "Fx|Distortion" before comparing, so the order of the entries counts.
    std::string joined;
    for (const Json& sub : c["Sub Categories"])
    {
      if (!joined.empty()) joined += '|';
      joined += sub.get<std::string>();
    }
    EXPECT_EQ(joined, expected.subCategories);
    EXPECT_TRUE(c["Snapshots"].is_array());
  }
}
} // namespace
