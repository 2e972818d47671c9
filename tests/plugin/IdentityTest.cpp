/*
 * Checks how the plug-in core reports its identity: version numbers and texts, API names, build
 * information and the fields copied from its configuration. A helper builds one configuration with
 * a choice of version and name, and a thin subclass passes it to the core and sets the API code,
 * which the core's constructor is not given.
 */
#include "IPlugCore.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The version packs major, minor and patch as major << 16 | minor << 8 | patch, so 0x00010000 is
// 1.0.0.
Config MakeConfig(int version = 0x00010000, const char* name = "BRACKLE")
{
  Config config;
  config.paramCount = 2;
  config.presetCount = 1;
  config.channelIOStr = "2-2";
  config.pluginName = name;
  config.productName = "BRACKLE";
  config.vendorName = "ombrel";
  config.vendorVersion = version;
  config.uniqueID = 0x42726B6C;
  config.vendorID = 0x4F6D6272;
  config.hasUI = true;
  config.width = 1024;
  config.height = 627;
  // The minimum is above the maximum here. The core is expected to put them in order, so the
  // getters report 400 and 500.
  config.minWidth = 500;
  config.maxWidth = 400;
  config.minHeight = 209;
  config.maxHeight = 1881;
  config.bundleID = "com.ombrel.vst3.Brackle";
  config.appGroupID = "group.com.ombrel.Brackle";
  return config;
}

class TestPlug : public IPlugCore
{
public:
  explicit TestPlug(const Config& config, EAPI api = kAPIVST3) : IPlugCore(InstanceInfo{}, config)
  {
    mAPI = api;
  }
};
} // namespace

TEST(Identity, VersionNumbersAndTexts)
{
  TestPlug product(MakeConfig());
  TextBuffer text;
  product.GetPluginVersionStr(text);
  EXPECT_STREQ(text.Get(), "v1.0.0");
  EXPECT_EQ(product.GetPluginVersion(true), 10000);
  EXPECT_EQ(product.GetPluginVersion(false), 0x00010000);

  TestPlug other(MakeConfig((2 << 16) | (10 << 8) | 3));
  other.GetPluginVersionStr(text);
  EXPECT_STREQ(text.Get(), "v2.10.3");
  // The decimal form gives each lower part two digits: 2.10.3 becomes 21003.
  EXPECT_EQ(other.GetPluginVersion(true), 2 * 10000 + 10 * 100 + 3);

  other.GetHostVersionStr(text);
  EXPECT_STREQ(text.Get(), "v0.0.0");
  EXPECT_EQ(other.GetHostVersion(true), 0);
}

TEST(Identity, APINames)
{
  const char* expected[] = {"VST2", "VST3", "AU",  "AUv3", "AAX",
                            "APP",  "WAM",  "WEB", "CLAP", "LV2"};
  for (int code = 0; code < 10; ++code)
    EXPECT_STREQ(IPluginBase::APIName(code), expected[code]);
  // Codes outside 0 to 9, negative ones included, give an empty text and not a null pointer.
  EXPECT_STREQ(IPluginBase::APIName(10), "");
  EXPECT_STREQ(IPluginBase::APIName(1000), "");
  EXPECT_STREQ(IPluginBase::APIName(-1), "");
}

TEST(Identity, ConfigFieldsAreCopiedWithLimits)
{
  const std::string longName(200, 'x');
  TestPlug plug(MakeConfig(0x00010000, longName.c_str()));
  // A 200-character name is cut to 128 characters.
  EXPECT_EQ(std::string(plug.GetPluginName()), std::string(128, 'x'));
  EXPECT_STREQ(plug.GetVendorName(), "ombrel");
  EXPECT_EQ(plug.GetUniqueID(), 0x42726B6C);
  EXPECT_EQ(plug.GetMinWidth(), 400);
  EXPECT_EQ(plug.GetMaxWidth(), 500);
  EXPECT_EQ(plug.GetEditorWidth(), 1024);
  EXPECT_EQ(plug.GetEditorHeight(), 627);
  EXPECT_STREQ(plug.GetBundleID(), "com.ombrel.vst3.Brackle");
  EXPECT_EQ(plug.NParams(), 2);
}

TEST(Identity, BuildInfoText)
{
  TestPlug plug(MakeConfig());
  TextBuffer info;
  plug.GetBuildInfoStr(info, "Dec 20 2026", "10:20:30");
  // The seconds are dropped from the time, and the space at the end belongs to the text. The
  // architecture is part of it too, so this expectation holds for x86-64 builds.
  EXPECT_STREQ(info.Get(), "v1.0.0 VST3 (x86-64), built on Dec 20 2026 at 10:20 ");
  EXPECT_STREQ(plug.GetArchStr(), "x86-64");
}
