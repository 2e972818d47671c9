/*
 * Checks how typed text becomes a parameter value. Small initialisers set up parameters with
 * different display rules, and a table of texts runs through StringToValue. Two further tests
 * cover MapDisplayText directly and the round trip from displayed text back to value.
 */
#include <IParam.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace
{
void InitPercent(IParam& p)
{
  p.InitDouble("p", 50, 0, 100, 0.01, "%");
}
void InitNegated(IParam& p)
{
  p.InitDouble("n", 0, -10, 10, 0.1, "", kFlagNegateDisplay);
}
void InitStepped(IParam& p)
{
  p.InitInt("i", 1, 1, 8);
}
void InitSwitch(IParam& p)
{
  // The last two texts name the values 0 and 1.
  p.InitBool("b", false, "", 0, "", "off", "on");
}
void InitMode(IParam& p)
{
  p.InitEnum("m", 0, {"Saw", "Square"});
}
void InitNamedDouble(IParam& p)
{
  p.InitDouble("d", 0, 0, 100, 0.01);
  // 500 lies outside 0 to 100, so getting it back shows that a matched text skips the clamping
  // that numbers go through.
  p.SetDisplayText(500, "huge");
}

struct EntryCase
{
  const char* what;
  friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }
  std::function<void(IParam&)> init;
  const char* text;
  double value;
};

class StringToValue : public testing::TestWithParam<EntryCase>
{
};

TEST_P(StringToValue, ReadsTheTypedText)
{
  const EntryCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  c.init(param);
  EXPECT_EQ(param.StringToValue(c.text), c.value);
}

// Negation comes before clamping: -60 becomes 60 and then 10. Text without a leading number, empty
// text and null read as 0, while NaN gives the default of 50. A switch matches its texts alone, so
// even the text 1 reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringToValue,
    testing::Values(EntryCase{"number with unit, clamped", InitPercent, "150 %", 100},
                    EntryCase{"leading blanks", InitPercent, "  42.5dB", 42.5},
                    EntryCase{"exponent", InitPercent, "1e1", 10},
                    EntryCase{"no number", InitPercent, "abc", 0},
                    EntryCase{"empty", InitPercent, "", 0},
                    EntryCase{"null", InitPercent, nullptr, 0},
                    EntryCase{"below range", InitPercent, "-3", 0},
                    EntryCase{"NaN becomes the default", InitPercent, "nan", 50},
                    EntryCase{"infinity clamps", InitPercent, "inf", 100},
                    EntryCase{"negated", InitNegated, "6", -6},
                    EntryCase{"negated and clamped", InitNegated, "-60", 10},
                    EntryCase{"stepped is rounded", InitStepped, "4.5", 5},
                    EntryCase{"bool text", InitSwitch, "on", 1},
                    EntryCase{"bool other text", InitSwitch, "maybe", 0},
                    EntryCase{"bool number is not read", InitSwitch, "1", 0},
                    EntryCase{"bool is case sensitive", InitSwitch, "On", 0},
                    EntryCase{"enum text", InitMode, "Square", 1},
                    EntryCase{"enum other text", InitMode, "Sine", 0},
                    EntryCase{"named value is not constrained", InitNamedDouble, "huge", 500}),
    CaseName<EntryCase>);

TEST(MapDisplayText, LeavesTheValueAloneWithoutAMatch)
{
  IParam param;
  InitSwitch(param);
  // Neither text of the switch maps to 7, so any write to the variable would show.
  double value = 7;
  EXPECT_FALSE(param.MapDisplayText("OFF", &value));
  // A match needs the whole text in the same case; a prefix is not enough.
  EXPECT_FALSE(param.MapDisplayText("of", &value));
  EXPECT_FALSE(param.MapDisplayText(nullptr, &value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(param.MapDisplayText("off", &value));
  EXPECT_EQ(value, 0);
}

TEST(MapDisplayText, TextRoundTripsThroughTheDisplay)
{
  IParam param;
  // Notes 48 to 72 make 25 values, numbered 0 to 24, and the loop visits each of them.
  param.InitPitch("Note", 0, 48, 72, 0, "", true);
  for (int i = 0; i <= 24; ++i)
  {
    TextBuffer display;
    param.GetDisplay(i, false, display);
    // This can hold only if the 25 texts differ, so notes an octave apart must not share a text.
    EXPECT_EQ(param.StringToValue(display.Get()), i) << display.Get();
  }
}
} // namespace
