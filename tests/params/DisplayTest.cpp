/*
 * Checks the text a parameter shows for a value, and when its unit label is shown or hidden. Small
 * set-up functions build parameters with different steps, flags and named values; the table pairs
 * each with an input and the exact text that GetDisplay must produce. Separate tests cover the
 * label, a changed precision, a custom display function and the lookup of named values. Texts come
 * from the display function if there is one, then from a matching non-empty named value, and
 * otherwise from formatting the number.
 */
#include <IParam.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The effect's own parameter set-up: percentages with step 0.01 (Mix) or 0.1 (Volume).
void InitMix(IParam& p)
{
  p.InitDouble("Mix", 50, 0, 100, 0.01, "%");
}
void InitVolume(IParam& p)
{
  p.InitDouble("Volume", 100, 0, 100, 0.1, "%");
}
// Step 1 gives no decimals, so fractional inputs show how the formatting itself rounds.
void InitWhole(IParam& p)
{
  p.InitDouble("Whole", 0, -10, 10, 1);
}
void InitSigned(IParam& p)
{
  p.InitDouble("Signed", 0, -10, 10, 0.1, "dB", kFlagSignDisplay);
}
void InitNegated(IParam& p)
{
  p.InitDouble("Negated", 0, -10, 10, 0.1, "", kFlagNegateDisplay);
}
void InitSwitch(IParam& p)
{
  p.InitBool("Switch", false, "", 0, "", "off", "on");
}
// Prepares two lookup edge cases: an empty text for 0, which must fall back to the number, and two
// texts for 5, of which the first must win.
void InitHalfNamed(IParam& p)
{
  p.InitDouble("Named", 0, 0, 10, 0.5);
  p.SetDisplayText(0, "");
  p.SetDisplayText(5, "five");
  p.SetDisplayText(5, "second five");
}

struct DisplayCase
{
  const char* what;
  friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.what; }
  // Set-up to run on a fresh parameter before formatting.
  std::function<void(IParam&)> init;
  double value;
  // True when value is on the 0 to 1 scale and must first be mapped to the range.
  bool normalized;
  // False skips the named values, so the switch shows "1" instead of "on".
  bool withDisplayText;
  const char* text;
};

class Display : public testing::TestWithParam<DisplayCase>
{
};

TEST_P(Display, FormatsExactly)
{
  const DisplayCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  c.init(param);
  // Filled beforehand, so the exact comparison fails if GetDisplay appends instead of replacing.
  TextBuffer display("stale text");
  param.GetDisplay(c.value, c.normalized, display, c.withDisplayText);
  EXPECT_EQ(display.Str(), c.text);
}

// Normalised input goes through the range first: 0.12345 of 0 to 100 is 12.345, shown as 12.3 with
// one decimal, and 0.7 on the switch rounds to 1 and shows "on". Plain input is not clamped, which
// is why 1e40 prints its own digits on a parameter that ends at 100. Results that are zero after
// rounding carry no sign, even with the sign or negate flag.
INSTANTIATE_TEST_SUITE_P(
    Texts, Display,
    testing::Values(
        DisplayCase{"mix", InitMix, 50, false, true, "50.00"},
        DisplayCase{"volume", InitVolume, 100, false, true, "100.0"},
        DisplayCase{"normalised mix", InitMix, 0.5, true, true, "50.00"},
        DisplayCase{"normalised volume rounds", InitVolume, 0.12345, true, true, "12.3"},
        DisplayCase{"whole rounds half up", InitWhole, 2.5, false, true, "3"},
        DisplayCase{"whole rounds half down", InitWhole, -2.5, false, true, "-3"},
        DisplayCase{"whole near zero", InitWhole, -0.4, false, true, "0"},
        DisplayCase{"negative zero", InitMix, -0.0, false, true, "0.00"},
        DisplayCase{"whole negative zero", InitWhole, -0.0, false, true, "0"},
        DisplayCase{"sign positive", InitSigned, 3, false, true, "+3.0"},
        DisplayCase{"sign negative", InitSigned, -3, false, true, "-3.0"},
        DisplayCase{"sign zero", InitSigned, 0, false, true, "0.0"},
        DisplayCase{"sign negative zero", InitSigned, -0.0, false, true, "0.0"},
        DisplayCase{"negated", InitNegated, 6, false, true, "-6.0"},
        DisplayCase{"negated negative", InitNegated, -6, false, true, "6.0"},
        DisplayCase{"negated zero", InitNegated, 0, false, true, "0.0"},
        DisplayCase{"switch off", InitSwitch, 0, false, true, "off"},
        DisplayCase{"switch on", InitSwitch, 1, false, true, "on"},
        DisplayCase{"switch normalised", InitSwitch, 0.7, true, true, "on"},
        DisplayCase{"switch as number", InitSwitch, 1, false, false, "1"},
        DisplayCase{"empty text shows the number", InitHalfNamed, 0, false, true, "0.0"},
        DisplayCase{"first entry wins", InitHalfNamed, 5, false, true, "five"},
        DisplayCase{"only exact values are named", InitHalfNamed, 5.5, false, true, "5.5"},
        DisplayCase{"huge numbers are cut to 32 characters", InitMix, 1e40, false, true,
                    "10000000000000000303786028427003"}),
    CaseName<DisplayCase>);

TEST(Display, LabelIsNotPartOfTheText)
{
  IParam mix, volume;
  InitMix(mix);
  InitVolume(volume);
  EXPECT_STREQ(mix.GetLabel(), "%");
  EXPECT_STREQ(volume.GetLabel(), "%");
}

TEST(Display, LabelIsHiddenOnlyForANamedCurrentValue)
{
  IParam param;
  param.InitDouble("p", 0, 0, 10, 0.1, "dB");
  // An empty text does not count as a name, so the label stays visible at 0.
  param.SetDisplayText(0, "");
  param.SetDisplayText(2, "two");
  struct LabelCase
  {
    double value;
    // Expected label: 2.7 is looked up as 2, finds "two" and hides "dB", while 0.9 is looked up as
    // 0 and keeps it.
    const char* label;
  };
  // The current value is truncated towards zero before the lookup.
  for (const LabelCase& c : {LabelCase{0, "dB"}, LabelCase{0.9, "dB"}, LabelCase{2, ""},
                             LabelCase{2.7, ""}, LabelCase{3, "dB"}})
  {
    param.Set(c.value);
    EXPECT_STREQ(param.GetLabel(), c.label) << c.value;
  }
}

TEST(Display, PrecisionOverrideApplies)
{
  IParam param;
  param.InitDouble("p", 0, 0, 10, 0.5);
  // Replaces the single decimal that step 0.5 would give.
  param.SetDisplayPrecision(3);
  TextBuffer display;
  param.GetDisplay(2.5, false, display);
  EXPECT_EQ(display.Str(), "2.500");
  param.SetDisplayPrecision(0);
  param.GetDisplay(2.5, false, display);
  // With no decimals, 2.5 is rounded half away from zero.
  EXPECT_EQ(display.Str(), "3");
}

// Normalised input reaches the function mapped and rounded: 0.55 becomes 5.5 and then 6. Plain
// input is passed on as it is, so 3.3 arrives unrounded despite kFlagStepped. The negate flag does
// not change the sign the function receives.
TEST(Display, FunctionGetsTheConstrainedValueAndIsTheOnlySource)
{
  std::vector<double> received;
  IParam param;
  param.InitDouble("p", 0, 0, 10, 1, "", kFlagStepped | kFlagNegateDisplay, "", ShapeLinear{},
                   kUnitCustom,
                   [&received](double value, TextBuffer& text)
                   {
                     received.push_back(value);
                     text.Append("fn");
                   });
  // Would match the second call, whose value is 5, but the function takes precedence and the text
  // stays "fn".
  param.SetDisplayText(5, "five");
  TextBuffer display("stale");
  param.GetDisplay(0.55, true, display);
  EXPECT_EQ(display.Str(), "fn");
  param.GetDisplay(0.5, true, display);
  EXPECT_EQ(display.Str(), "fn");
  param.GetDisplay(3.3, false, display);
  EXPECT_EQ(received, (std::vector<double>{6, 5, 3.3}));
}

TEST(Display, TextLookupIsExact)
{
  IParam param;
  InitSwitch(param);
  EXPECT_STREQ(param.GetDisplayText(0), "off");
  EXPECT_STREQ(param.GetDisplayText(1), "on");
  // A value without an entry gives an empty string, not the nearest name.
  EXPECT_STREQ(param.GetDisplayText(0.5), "");
}
} // namespace
