/*
 * Checks how a host's name is turned into an identity number, and what depends on that number. A
 * second copy of the key table, with its numbers written out, drives three tests: equality with
 * the product's table, each key found inside a longer name, and each pair of keys in one name. The
 * order of the rows is part of the behaviour, since the first row whose key occurs in the name
 * decides. The remaining tests cover real names, the length limit, version packing, rules for
 * single hosts and names in UTF-16.
 */
#include "HostIdentification.h"
#include "IPluginBase.h"
#include "TextBuffer.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The identity is a plain int, so the numbers in the table do not move along if the enum is
// renumbered.
struct KeyRow
{
  const char* key;
  int identity;
};

// The host table in test order, with the identity numbers written out.
const KeyRow kTable[] = {
    {"reaper", 1},         {"protools", 2},
    {"cubase", 3},         {"nuendo", 4},
    {"cakewalk", 5},       {"vegas", 6},
    {"fruity", 7},         {"samplitude", 8},
    {"live", 9},           {"tracktion", 10},
    {"ntracks", 11},       {"melodyne", 12},
    {"vstmanlib", 13},     {"aulab", 14},
    {"forte", 15},         {"chainer", 16},
    {"audition", 17},      {"orion", 18},
    {"bias", 19},          {"sawstudio", 20},
    {"logic", 21},         {"garageband", 22},
    {"digital", 23},       {"audiomulch", 25},
    {"presonus", 26},      {"vst3plugintesthost", 27},
    {"ardour", 28},        {"renoise", 29},
    {"openmpt", 30},       {"wavelab elements", 32},
    {"wavelab", 31},       {"twistedwave", 33},
    {"bitwig studio", 34}, {"reason", 36},
    {"gwvst", 37},         {"waveform", 38},
    {"audacity", 39},      {"acoustica", 40},
    {"plugindoctor", 41},  {"izotope rx", 42},
    {"savihost", 43},      {"blue cat's vst host", 44},
    {"mixbus", 45},        {"standalone", 24},
    {"www", 35},
};
constexpr size_t kRows = sizeof(kTable) / sizeof(kTable[0]);

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, and char may be signed.
std::string Upper(const char* text)
{
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}
} // namespace

TEST(HostIdentification, KeyTableIsTheHostTableInOrder)
{
  // Ends the test on a different row count, as the loop would otherwise read past the end of the
  // shorter table.
  ASSERT_EQ(kNumHostKeys, kRows);
  for (size_t i = 0; i < kRows; ++i)
  {
    EXPECT_STREQ(kHostKeys[i].key, kTable[i].key) << "row " << i + 1;
    EXPECT_EQ(static_cast<int>(kHostKeys[i].host), kTable[i].identity) << kTable[i].key;
  }
}

TEST(HostIdentification, EachKeyIsFoundAnywhereInAnyLetterCase)
{
  for (const KeyRow& row : kTable)
  {
    EXPECT_EQ(LookUpHost(row.key), row.identity) << row.key;
    const std::string inside = std::string("My ") + Upper(row.key) + " 12 (64-bit)";
    EXPECT_EQ(LookUpHost(inside.c_str()), row.identity) << inside;
  }
}

TEST(HostIdentification, OfTwoKeysTheEarlierInTheTableWins)
{
  for (size_t earlier = 0; earlier < kRows; ++earlier)
  {
    for (size_t later = earlier + 1; later < kRows; ++later)
    {
      // The later key stands first in the text, so a search that went by position in the name
      // would give the wrong row.
      const std::string name = std::string(kTable[later].key) + " | " + kTable[earlier].key;
      ASSERT_EQ(LookUpHost(name.c_str()), kTable[earlier].identity) << name;
    }
  }
}

TEST(HostIdentification, RealHostNames)
{
  // A name is known only if it holds a key in full, so half of a two-word key gives kHostUnknown.
  // The keys "standalone" and "www" close the table and decide only when no other key occurs, as
  // "standalone live" shows.
  const KeyRow names[] = {
      {"REAPER64", kHostReaper},
      {"Cubase Pro 13", kHostCubase},
      {"Ableton Live 12 Suite", kHostAbletonLive},
      {"WaveLab Elements 12", kHostWaveLabElements},
      {"WaveLab Pro 12", kHostWaveLab},
      {"PreSonus Studio One", kHostStudioOne},
      {"Studio One", kHostUnknown},
      {"Reaper Live", kHostReaper},
      {"My StandAlone Host", kHostStandalone},
      {"standalone live", kHostAbletonLive},
      {"www.example.com", kHostWWW},
      {"www.reaper.fm", kHostReaper},
      {"Ardour", kHostArdour},
      {"Mixbus32C", kHostMixbus},
      {"Bitwig Studio", kHostBitwig},
      {"Bitwig", kHostUnknown},
      {"Blue Cat's VST Host", kHostBlueCat},
      {"VST3PluginTestHost", kHostVST3TestHost},
      {"iZotope RX 10", kHostIZotopeRX},
      {"JUCE AudioPluginHost", kHostUnknown},
      {"", kHostUnknown},
  };
  for (const KeyRow& row : names)
    EXPECT_EQ(LookUpHost(row.key), row.identity) << '"' << row.key << '"';
  EXPECT_EQ(LookUpHost(nullptr), kHostUnknown);
}

TEST(HostIdentification, OnlyTheFirst255BytesOfTheNameAreSearched)
{
  // 249 dashes and 6 letters make exactly 255 bytes. One more dash pushes the last letter out, and
  // the shortened word is no key.
  const std::string within = std::string(kMaxHostNameLength - 6, '-') + "Ardour";
  const std::string beyond = std::string(kMaxHostNameLength - 5, '-') + "Ardour";
  EXPECT_EQ(LookUpHost(within.c_str()), kHostArdour);
  EXPECT_EQ(LookUpHost(beyond.c_str()), kHostUnknown);
}

TEST(HostIdentification, VersionPacksAsTheBaseUnpacksIt)
{
  const int packed = PackHostVersion(12, 3, 45);
  // The minor and the fix number take 8 bits each below the major number: 786432 + 768 + 45 =
  // 787245. Unpacked to decimal this is 12 * 10000 + 3 * 100 + 45.
  EXPECT_EQ(packed, 12 * 65536 + 3 * 256 + 45);
  EXPECT_EQ(IPluginBase::UnpackVersion(packed, true), 120345);
  TextBuffer text;
  IPluginBase::VersionText(packed, text);
  EXPECT_STREQ(text.Get(), "v12.3.45");
  IPluginBase::VersionText(PackHostVersion(0, 0, 0), text);
  EXPECT_STREQ(text.Get(), "v0.0.0");
}

TEST(HostIdentification, HostSpecificRules)
{
  // Only the state before any look-up asks for one; a host that was looked up and not recognised
  // is not looked up again.
  EXPECT_TRUE(HostNeedsIdentifying(kHostUninit));
  EXPECT_FALSE(HostNeedsIdentifying(kHostUnknown));
  EXPECT_FALSE(HostNeedsIdentifying(kHostArdour));

  // Walks the enum by number, so the literals below are the identities of kTable. 31 is "wavelab"
  // alone; its neighbour 32, "wavelab elements", must not share the rule.
  for (int host = kHostUninit; host <= kHostMixbus; ++host)
  {
    EXPECT_EQ(HostAcceptsEveryBusArrangement(host), host == 28 || host == 45) << host;
    EXPECT_EQ(HostStateReadContinuesAfterError(host), host == 31) << host;
    EXPECT_EQ(HostPassesOnlySpaceKeyToEditor(host), host == 1) << host;
  }
}

TEST(HostIdentification, NameFromUTF16)
{
  struct Case
  {
    std::u16string name;
    std::string expected;
  };
  // A surrogate without its partner becomes U+FFFD. The result is limited to 128 bytes and is not
  // cut inside a character: after 127 letters the two-byte é is dropped whole, after 126 it fits.
  // One expected text is split before its "b", which the hex escape would otherwise take as a
  // digit.
  const Case cases[] = {
      {u"Ardour", "Ardour"},
      {u"", ""},
      {u"Caf\u00e9 \u20ac", "Caf\xc3\xa9 \xe2\x82\xac"},
      {u"x\U0001F3B5y", "x\xf0\x9f\x8e\xb5y"},
      {std::u16string(u"a\xd800") + u"b", "a\xef\xbf\xbd"
                                          "b"},
      {std::u16string(u"a\xdc00"), "a\xef\xbf\xbd"},
      {std::u16string(200, u'a'), std::string(128, 'a')},
      {std::u16string(127, u'a') + u"\u00e9", std::string(127, 'a')},
      {std::u16string(126, u'a') + u"\u00e9", std::string(126, 'a') + "\xc3\xa9"},
  };
  // Shared by all cases, so each call has to replace the earlier text, and the null name at the
  // end has to clear it.
  TextBuffer result;
  for (const Case& c : cases)
  {
    HostNameFromUTF16(c.name.c_str(), result);
    EXPECT_EQ(result.Str(), c.expected) << c.expected;
  }
  HostNameFromUTF16(nullptr, result);
  EXPECT_TRUE(result.Empty());
}
