// Channel I/O text grammar, layout queries, channel records and bus names.
#include "IPlugProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A layout written back in the grammar: "0" for a part without buses.
std::string Describe(const IOConfig& config)
{
  // Both directions run through the same loop, so the dash is written once, ahead of the output
  // part. Input buses of 2 and 1 channels with one stereo output come out as "2.1-2".
  std::string text;
  for (const ERoute direction : {kInput, kOutput})
  {
    if (direction == kOutput) text += '-';
    if (config.NBuses(direction) == 0) text += '0';
    for (int b = 0; b < config.NBuses(direction); ++b)
    {
      if (b > 0) text += '.';
      const int n = config.NChannelsOnBus(direction, b);
      text += n == IOConfig::kWildcardChannels ? "*" : std::to_string(n);
    }
  }
  return text;
}

// A count of zero or less gives an empty text, since the loop body then does not run.
std::string Repeat(const std::string& piece, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// One text with the layouts expected from it, in the notation of Describe, and the four totals.
// Each total is a maximum over the layouts taken on its own: "8.2-1 1-4.4" gives 10 inputs from
// the first layout and 8 outputs from the second. A wildcard bus adds no channels but counts as a
// bus, so "*-*" gives 0, 0, 1, 1.
struct GrammarCase
{
  std::string text;
  std::vector<std::string> layouts;
  int inChans, outChans, inBuses, outBuses;
};

TEST(ChannelIOGrammar, ParsesLayoutsBusesAndTotals)
{
  // From "2x-2" on the rows pin down how odd text is read. Empty pieces between separators count
  // for nothing, so "2..2-2" has two input buses and "-1-2" means 1-2; a part without a number has
  // no buses, and a third part is ignored. In the last two rows each single count is within
  // bounds, yet five buses of 64 channels, 320 in sum, and 65 buses of one channel are both
  // refused.
  const std::vector<GrammarCase> cases = {
      {"2-2", {"2-2"}, 2, 2, 1, 1},
      {"1-1 2-2", {"1-1", "2-2"}, 2, 2, 1, 1},
      {"0-2", {"0-2"}, 0, 2, 0, 1},
      {"0-0", {"0-0"}, 0, 0, 0, 0},
      {"2.1-2", {"2.1-2"}, 3, 2, 2, 1},
      {"1.1.1-2", {"1.1.1-2"}, 3, 2, 3, 1},
      {"*-*", {"*-*"}, 0, 0, 1, 1},
      {"*-2 2-2", {"*-2", "2-2"}, 2, 2, 1, 1},
      {"2x-2", {"2-2"}, 2, 2, 1, 1},
      {"a-2", {"0-2"}, 0, 2, 0, 1},
      {"2..2-2", {"2.2-2"}, 4, 2, 2, 1},
      {".2.-2", {"2-2"}, 2, 2, 1, 1},
      {"+2-2", {"2-2"}, 2, 2, 1, 1},
      {"2--2", {"2-2"}, 2, 2, 1, 1},
      {"-1-2", {"1-2"}, 1, 2, 1, 1},
      {"2-2-6", {"2-2"}, 2, 2, 1, 1},
      {"1-1  2-2 ", {"1-1", "2-2"}, 2, 2, 1, 1},
      {"   2-2", {"2-2"}, 2, 2, 1, 1},
      {"2-2 2-2", {"2-2", "2-2"}, 2, 2, 1, 1},
      {"8.2-1 1-4.4", {"8.2-1", "1-4.4"}, 10, 8, 2, 2},
      {"", {}, 0, 0, 0, 0},
      {"   ", {}, 0, 0, 0, 0},
      // Without an output part a layout is dropped.
      {"2", {}, 0, 0, 0, 0},
      {"-2", {}, 0, 0, 0, 0},
      {"2- 1-1", {"1-1"}, 1, 1, 1, 1},
      // Counts beyond the bounds drop the layout instead of overflowing the sums.
      {"65-2", {}, 0, 0, 0, 0},
      {"64-64", {"64-64"}, 64, 64, 1, 1},
      {"1-1 99999999999999999999-2 2-2", {"1-1", "2-2"}, 2, 2, 1, 1},
      {Repeat("64.", 5) + "-2", {}, 0, 0, 0, 0},
      {"2-" + Repeat("1.", 65), {}, 0, 0, 0, 0},
  };
  for (const GrammarCase& c : cases)
  {
    SCOPED_TRACE("text \"" + c.text + "\"");
    std::vector<IOConfig> configs;
    // No row expects -1, so a total that the parser leaves unwritten shows up, also for a text
    // without layouts, where 0 is expected.
    int inChans = -1, outChans = -1, inBuses = -1, outBuses = -1;
    const int n = IPlugProcessor::ParseChannelIOStr(c.text.c_str(), configs, inChans, outChans,
                                                    inBuses, outBuses);
    // These two checks must end the test on a mismatch, because the loop below uses the index of
    // one vector in the other.
    ASSERT_EQ(n, static_cast<int>(c.layouts.size()));
    ASSERT_EQ(configs.size(), c.layouts.size());
    for (size_t i = 0; i < configs.size(); ++i)
      EXPECT_EQ(Describe(configs[i]), c.layouts[i]) << "layout " << i;
    EXPECT_EQ(inChans, c.inChans);
    EXPECT_EQ(outChans, c.outChans);
    EXPECT_EQ(inBuses, c.inBuses);
    EXPECT_EQ(outBuses, c.outBuses);
  }
}

TEST(ChannelIOGrammar, StopsAtTheLayoutLimitAndAcceptsANullText)
{
  std::vector<IOConfig> configs;
  int inChans, outChans, inBuses, outBuses;
  EXPECT_EQ(IPlugProcessor::ParseChannelIOStr(Repeat("1-1 ", 100).c_str(), configs, inChans,
                                              outChans, inBuses, outBuses),
            64);
  // Emptied so that the last check concerns the null text alone and not layouts kept from the
  // first call.
  configs.clear();
  EXPECT_EQ(
      IPlugProcessor::ParseChannelIOStr(nullptr, configs, inChans, outChans, inBuses, outBuses), 0);
  EXPECT_TRUE(configs.empty());
}

// Sets nothing but the channel text, so what a test sees follows from that text and the defaults
// of Config.
IPlugProcessor MakeProcessor(const char* channelIO)
{
  Config config;
  config.channelIOStr = channelIO;
  return IPlugProcessor(config);
}

// The fields ending in Config hold the index of the layout that supplies the bus maximum. On a tie
// the later layout is expected: both layouts of "1-1 2-2" have one input bus, and the index is 1.
struct LayoutQueryCase
{
  const char* text;
  int maxInChans, maxOutChans;
  int maxInBuses, maxInBusesConfig;
  int maxOutBuses, maxOutBusesConfig;
  // The largest channel count of that bus over the layouts, or 0 if no layout has the bus. A lone
  // "*-*" gives -1, even for input bus 1, which it does not have, while "2-2 *-*" gives the plain
  // counts 2 and 0.
  int inBus0, inBus1, outBus0;
};

TEST(ChannelIOLayouts, ChannelRecordsBusMaximaAndWildcards)
{
  const LayoutQueryCase cases[] = {
      {"2-2", 2, 2, 1, 0, 1, 0, 2, 0, 2},       {"1-1 2-2", 2, 2, 1, 1, 1, 1, 2, 0, 2},
      {"0-2", 0, 2, 0, 0, 1, 0, 0, 0, 2},       {"2.1-2", 3, 2, 2, 0, 1, 0, 2, 1, 2},
      {"2.1-2 4-1", 4, 2, 2, 0, 1, 1, 4, 1, 2}, {"1.1.1-2", 3, 2, 3, 0, 1, 0, 1, 1, 2},
      {"*-*", 0, 0, 1, 0, 1, 0, -1, -1, -1},    {"2-2 *-*", 2, 2, 1, 1, 1, 1, 2, 0, 2},
      {"", 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const LayoutQueryCase& c : cases)
  {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    const IPlugProcessor processor = MakeProcessor(c.text);
    EXPECT_EQ(processor.MaxNChannels(kInput), c.maxInChans);
    EXPECT_EQ(processor.MaxNChannels(kOutput), c.maxOutChans);
    // Not reset between the two bus queries, so the output query has to overwrite the input's
    // index: for "2.1-2 4-1" it goes from 0 to 1.
    int configIdx = -1;
    EXPECT_EQ(processor.MaxNBuses(kInput, &configIdx), c.maxInBuses);
    EXPECT_EQ(configIdx, c.maxInBusesConfig);
    EXPECT_EQ(processor.MaxNBuses(kOutput, &configIdx), c.maxOutBuses);
    EXPECT_EQ(configIdx, c.maxOutBusesConfig);
    EXPECT_EQ(processor.MaxNChannelsForBus(kInput, 0), c.inBus0);
    EXPECT_EQ(processor.MaxNChannelsForBus(kInput, 1), c.inBus1);
    EXPECT_EQ(processor.MaxNChannelsForBus(kOutput, 0), c.outBus0);
  }
}

// The vectors hold one channel count per bus; expected is the index of the matching layout, or -1
// if none fits.
struct MatchCase
{
  const char* text;
  std::vector<int> inputs, outputs;
  int expected;
};

TEST(ChannelIOLayouts, FindsTheFirstLayoutWithTheProposedBusCounts)
{
  // The number of buses must agree as well as each count, so a single stereo input does not fit
  // "2.1-2". Of equal layouts the first is reported, index 1 in "1-1 2-2 2-2". A wildcard layout
  // is passed over: "*-* 2-2" with stereo gives 1.
  const std::vector<MatchCase> cases = {
      {"2-2", {2}, {2}, 0},      {"2-2", {1}, {2}, -1},
      {"2-2", {2, 2}, {2}, -1},  {"1-1 2-2 2-2", {2}, {2}, 1},
      {"2.1-2", {2, 1}, {2}, 0}, {"2.1-2", {2}, {2}, -1},
      {"0-2", {}, {2}, 0},       {"*-*", {-64}, {-64}, -1},
      {"*-* 2-2", {2}, {2}, 1},  {"", {}, {}, -1},
  };
  for (const MatchCase& c : cases)
  {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(MakeProcessor(c.text).GetIOConfigWithChanCounts(c.inputs, c.outputs), c.expected);
  }
}

TEST(ChannelIOLayouts, LegalIOMatchesTotalsWithNegativeAsAny)
{
  // Totals are summed over the buses, so "2.1-2" is legal with 3 inputs. Both numbers must come
  // from the same layout, which is why "1-1 2-2" refuses 1 in and 2 out. A negative number leaves
  // its side open, but without layouts even -1 and -1 is refused.
  const struct
  {
    const char* text;
    int in, out;
    bool legal;
  } cases[] = {
      {"2-2", 2, 2, true},      {"2-2", -1, 2, true},  {"2-2", -1, -1, true},
      {"2-2", 1, 2, false},     {"2-2", 2, -1, true},  {"1-1 2-2", 1, 1, true},
      {"1-1 2-2", 1, 2, false}, {"2.1-2", 3, 2, true}, {"", -1, -1, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string("text \"") + c.text + "\" " + std::to_string(c.in) + "/" +
                 std::to_string(c.out));
    EXPECT_EQ(MakeProcessor(c.text).LegalIO(c.in, c.out), c.legal);
  }
}

TEST(ChannelIOConnections, StartDisconnectedAndClipRanges)
{
  IPlugProcessor processor = MakeProcessor("4-4");
  // Covers the four valid channels 0 to 3 and one index beyond each end.
  for (int c = -1; c <= 4; ++c)
    EXPECT_FALSE(processor.IsChannelConnected(kInput, c)) << c;

  // Starts at channel 1 and asks for 100 channels; only 1, 2 and 3 exist, hence the count of 3.
  processor.SetChannelConnections(kInput, 1, 100, true);
  EXPECT_EQ(processor.NChannelsConnected(kInput), 3);
  EXPECT_FALSE(processor.IsChannelConnected(kInput, 0));
  EXPECT_TRUE(processor.IsChannelConnected(kInput, 3));
  EXPECT_FALSE(processor.IsChannelConnected(kInput, 4));
  // The range -3 to 0 touches only channel 0, which is already off, so the count has to stay at 3.
  processor.SetChannelConnections(kInput, -3, 4, false);
  EXPECT_FALSE(processor.IsChannelConnected(kInput, 0));
  EXPECT_EQ(processor.NChannelsConnected(kInput), 3);
  processor.SetChannelConnections(kInput, 0, 4, false);
  EXPECT_EQ(processor.NChannelsConnected(kInput), 0);
  // Start plus count would exceed an int here. The next call ends just before channel 0, as
  // -2147483647 + 2147483647 is 0, so neither call may connect anything.
  processor.SetChannelConnections(kInput, 2147483647, 2147483647, true);
  processor.SetChannelConnections(kInput, -2147483647, 2147483647, true);
  EXPECT_EQ(processor.NChannelsConnected(kInput), 0);

  processor.SetChannelConnections(kInput, 0, 4, true);
  // With all four inputs connected beforehand, the limit has to switch off channels 2 and 3 and
  // leave 0 and 1 alone.
  processor.LimitToStereoIO();
  EXPECT_EQ(processor.NChannelsConnected(kInput), 2);
  EXPECT_TRUE(processor.IsChannelConnected(kInput, 1));
  EXPECT_FALSE(processor.IsChannelConnected(kInput, 2));
  EXPECT_EQ(processor.NChannelsConnected(kOutput), 2);
  EXPECT_FALSE(processor.IsChannelConnected(kOutput, 0));
  EXPECT_TRUE(processor.IsChannelConnected(kOutput, 3));

  const IPlugProcessor stereo = MakeProcessor("2-2");
  EXPECT_FALSE(stereo.IsChannelConnected(kInput, 1));
  EXPECT_FALSE(stereo.IsChannelConnected(kInput, 2));
}

TEST(ChannelIONames, BusNamesByDirectionCountAndIndex)
{
  // The number of buses picks the form of the name. With one bus the index is left out, two inputs
  // are Main and Aux, and other cases append the index as given, without a range check.
  const struct
  {
    ERoute direction;
    int busIdx, nBuses;
    const char* name;
  } cases[] = {
      {kInput, 0, 1, "Input"},
      {kInput, 5, 1, "Input"},
      {kInput, 0, 2, "Main"},
      {kInput, 1, 2, "Aux"},
      {kInput, 0, 3, "Input 0"},
      {kInput, 2, 3, "Input 2"},
      {kInput, -7, 0, "Input -7"},
      {kOutput, 0, 1, "Output"},
      {kOutput, 0, 2, "Output 0"},
      {kOutput, 1, 2, "Output 1"},
      {kOutput, 2147483647, 3, "Output 2147483647"},
  };
  const IPlugProcessor processor = MakeProcessor("2-2");
  for (const auto& c : cases)
  {
    // Filled beforehand to show that the name replaces the old text and is not appended to it.
    TextBuffer name("stale");
    processor.GetBusName(c.direction, c.busIdx, c.nBuses, name);
    EXPECT_STREQ(name.Get(), c.name);
  }
}

TEST(ChannelIONames, ChannelLabelsAreFormattedCutAndNeverTrustTheFormat)
{
  // The number shown is the index plus one unless zeroBased is set, and a label is cut after 32
  // characters. A zero flag with a small width, as in "%02d", still counts as a plain int
  // conversion; a length modifier or a huge width does not.
  const struct
  {
    const char* format;
    int chIdx;
    bool zeroBased;
    const char* label;
  } cases[] = {
      {"In %i", 1, false, "In 2"},
      {"In %i", 1, true, "In 1"},
      {"Ch %02d of 2", 0, false, "Ch 01 of 2"},
      {"100%% %d", 0, true, "100% 0"},
      {"no number", 1, false, "no number"},
      {"0123456789012345678901234567890123456789 %d", 0, false, "01234567890123456789012345678901"},
      // Anything but a single int conversion is kept as literal text.
      {"%s%s%n", 0, false, "%s%s%n"},
      {"%d %d", 0, false, "%d %d"},
      {"%ld", 0, false, "%ld"},
      {"%999999d", 0, false, "%999999d"},
  };
  IPlugProcessor processor = MakeProcessor("2-2");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.format);
    processor.SetChannelLabel(kOutput, c.chIdx, c.format, c.zeroBased);
    EXPECT_STREQ(processor.GetChannelLabel(kOutput, c.chIdx), c.label);
  }
  // The inputs of "2-2" are 0 and 1, so both calls are out of range and must leave channel 0
  // without a label.
  processor.SetChannelLabel(kInput, 2, "In %i");
  processor.SetChannelLabel(kInput, -1, "In %i");
  EXPECT_STREQ(processor.GetChannelLabel(kInput, 0), "");
  EXPECT_STREQ(processor.GetChannelLabel(kInput, 2), "");
}

// Hosts may run under a locale with other digits grouping; channel texts must not change.
TEST(ChannelIONames, TextsDoNotDependOnTheLocale)
{
  // A null result means that the locale is missing. The test is then skipped, or fails if the
  // environment variable is "1", since FAIL returns before the skip is reached.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE");
    if (require && std::strcmp(require, "1") == 0) FAIL() << "locale de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  // The second layout has 64 + 64 + 64 + 8 = 200 inputs, which makes 199 the last valid channel
  // index.
  IPlugProcessor processor = MakeProcessor("1.1.1-2 64.64.64.8-2");
  TextBuffer name;
  // 1000 is long enough for a thousands separator to show.
  processor.GetBusName(kOutput, 1000, 3, name);
  const std::string busName = name.Str();
  processor.SetChannelLabel(kInput, 199, "Ch %d");
  const std::string label = processor.GetChannelLabel(kInput, 199);
  // The apostrophe flag asks printf for digit grouping; such a format is kept as literal text.
  processor.SetChannelLabel(kInput, 198, "Ch %'d");
  const std::string grouped = processor.GetChannelLabel(kInput, 198);
  const int nInputs = processor.MaxNChannels(kInput);
  // The locale belongs to the whole process, so the results are collected first and "C" is set
  // again before anything is checked.
  std::setlocale(LC_ALL, "C");

  EXPECT_EQ(busName, "Output 1000");
  EXPECT_EQ(label, "Ch 200");
  EXPECT_EQ(grouped, "Ch %'d");
  EXPECT_EQ(nInputs, 200);
}
} // namespace
