// run() against the effect's own single-precision processing: the same input and control
// values must give the same bits, for every cycle length (0, odd, above the announced
// maximum), in place and with separate buffers, at each sample rate, with hostile control
// values, the enabled port toggling and repeated restarts.
#include "Script.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace lv2test
{
namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct NamedScript
{
  const char* name;
  std::vector<Cycle> cycles;
};

// Lengths 1, 7, 512, 513, 4096 and 0 with changes gliding the gain and moving the crusher.
std::vector<Cycle> CycleLengths()
{
  return {{1, {}},
          {7, {{"resolution", 30.0f}}},
          {512, {{"volume", 40.0f}}},
          {513, {{"downsample", 10.0f}, {"gate_rate", 35.0f}}},
          {4096, {{"mix", 100.0f}}},
          {0, {{"volume", 90.0f}}},
          {513, {}},
          {7, {{"resolution", 100.0f}, {"downsample", 0.0f}}},
          {4096, {}}};
}

// Values no host should send: NaN gives the default, infinities and out-of-range clamp.
std::vector<Cycle> HostileValues()
{
  return {{512, {{"resolution", kNaN}, {"volume", 150.0f}}},
          {513, {{"downsample", kInf}, {"mix", -kInf}}},
          {512, {{"gate_rate", -20.0f}, {"volume", kNaN}}},
          {7, {{"resolution", -kInf}, {"mix", kNaN}}},
          {4096, {{"downsample", kNaN}, {"gate_rate", kInf}}},
          {512, {{"resolution", 1e30f}, {"volume", -1e-30f}}}};
}

// Bypass on and off mid-session, NaN on the enabled port (the default, enabled), restarts.
std::vector<Cycle> EnabledAndRestarts()
{
  return {{512, {{"resolution", 20.0f}, {"downsample", 60.0f}}},
          {513, {{"enabled", 0.0f}}},
          {512, {{"enabled", 1.0f}, {"volume", 30.0f}}},
          {7, {{"enabled", 0.4f}}},
          {512, {{"enabled", kNaN}}},
          {512, {}, true},
          {4096, {{"enabled", -kInf}}, true},
          {1, {{"enabled", 0.5f}}},
          {513, {{"gate_rate", 80.0f}}, true},
          {0, {}, true},
          {4096, {}}};
}

const NamedScript kScripts[] = {{"CycleLengths", CycleLengths()},
                                {"HostileValues", HostileValues()},
                                {"EnabledAndRestarts", EnabledAndRestarts()}};

struct Case
{
  int script;
  Setup setup;
};

std::vector<Case> AllCases()
{
  std::vector<Case> cases;
  for (int s = 0; s < static_cast<int>(std::size(kScripts)); ++s)
    for (const double rate : {44100.0, 48000.0, 96000.0})
      for (const int maxBlock : {512, 0})
        for (const bool inPlace : {false, true})
          cases.push_back({s, {rate, maxBlock, inPlace}});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
  const Case& c = info.param;
  return std::string(kScripts[c.script].name) + "_" +
         std::to_string(static_cast<int>(c.setup.sampleRate)) + "Hz_" +
         (c.setup.maxBlockLength ? "max" + std::to_string(c.setup.maxBlockLength) : "nomax") +
         (c.setup.inPlace ? "_inplace" : "_separate");
}

void PrintTo(const Case& c, std::ostream* os)
{
  *os << CaseName(testing::TestParamInfo<Case>(c, 0));
}

class Run : public testing::TestWithParam<Case>
{
};

TEST_P(Run, BitIdenticalToTheEffectsSinglePrecisionProcessing)
{
  const Case& c = GetParam();
  Renders renders;
  ASSERT_TRUE(Play(c.setup, kScripts[c.script].cycles, renders));
  for (int channel = 0; channel < 2; ++channel)
  {
    ASSERT_FALSE(renders.lv2[channel].empty());
    const long at = FirstDifference(renders.lv2[channel], renders.reference[channel]);
    EXPECT_EQ(at, -1) << "channel " << channel << " differs at frame " << at << ": "
                      << renders.lv2[channel][static_cast<size_t>(at)] << " instead of "
                      << renders.reference[channel][static_cast<size_t>(at)];
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Run, testing::ValuesIn(AllCases()), CaseName);

// The scripts must make the effect do something: a render equal to its input (bypassed
// throughout, or the controls ignored) would pass the comparison above on its own.
TEST(RunScripts, ChangeTheSound)
{
  Renders lengths, passthrough;
  ASSERT_TRUE(Play({}, CycleLengths(), lengths));
  std::vector<Cycle> bypassed = CycleLengths();
  bypassed.front().writes.push_back({"enabled", 0.0f});
  ASSERT_TRUE(Play({}, bypassed, passthrough));
  EXPECT_NE(FirstDifference(lengths.lv2[0], passthrough.lv2[0]), -1);

  // Bypassed, the output is the input.
  std::vector<float> left, right;
  Signal signal;
  signal.Next(static_cast<int>(passthrough.lv2[0].size()), left, right);
  EXPECT_EQ(FirstDifference(passthrough.lv2[0], left), -1);
  EXPECT_EQ(FirstDifference(passthrough.lv2[1], right), -1);
}
} // namespace
} // namespace lv2test
