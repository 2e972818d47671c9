/*
 * Checks that parameter texts do not depend on the C locale. The fixture switches the process to a
 * comma-decimal locale, ProduceTexts formats and parses a fixed set of values, and the test
 * compares the result with literals and with a second run under the C locale.
 */
#include <IParam.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Hosts may run under a comma-decimal locale; texts must still use a point.
class GermanLocale : public testing::Test
{
protected:
  void SetUp() override
  {
    // setlocale returns null when the locale cannot be set; the lines below then choose between
    // failing and skipping.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") && std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return;
    const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE");
    // Setting the variable to 1 turns the skip into a failure, so a machine that must have the
    // locale cannot pass without testing it.
    if (require && std::strcmp(require, "1") == 0) FAIL() << "locale de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  // The locale belongs to the whole process, so later tests would inherit it without this reset.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

struct Texts
{
  std::vector<std::string> displays;
  std::string json;
  std::vector<double> parsed;
};

Texts ProduceTexts()
{
  IParam mix, signedGain, negated;
  mix.InitDouble("Mix", 50, 0, 100, 0.01, "%");
  signedGain.InitGain("Gain", 0, -12.5, 12.5, 0.1, kFlagSignDisplay);
  negated.InitDouble("Depth", 0, -10, 10, 0.25, "", kFlagNegateDisplay);
  Texts texts;
  TextBuffer display;
  mix.GetDisplay(12.5, false, display);
  texts.displays.push_back(display.Str());
  mix.GetDisplay(0.333, true, display);
  texts.displays.push_back(display.Str());
  // The step of 0.1 gives one decimal and the flag adds a plus sign, so 3.26 reads +3.3.
  signedGain.GetDisplay(3.26, false, display);
  texts.displays.push_back(display.Str());
  negated.GetDisplay(6.75, false, display);
  texts.displays.push_back(display.Str());
  TextBuffer json;
  signedGain.GetJSON(json, 1);
  texts.json = json.Str();
  // Parsing undoes the negated display: 2.25 typed for Depth means -2.25.
  texts.parsed = {mix.StringToValue("12.75 %"), signedGain.StringToValue("-3.5"),
                  negated.StringToValue("2.25")};
  return texts;
}

TEST_F(GermanLocale, TextsAreTheSameAsInTheCLocale)
{
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Without this check a locale with a decimal point would let the test pass without proving
  // anything.
  ASSERT_STREQ(probe, "1,5") << "the locale did not take effect";

  const Texts german = ProduceTexts();
  EXPECT_EQ(german.displays, (std::vector<std::string>{"12.50", "33.30", "+3.3", "-6.75"}));
  EXPECT_EQ(german.json, R"({"id":1, "name":"Gain", "type":"float", "min":-12.500000, )"
                         R"("max":12.500000, "default":0.000000, "display_type":0, )"
                         R"("rate":"control"})");
  EXPECT_EQ(german.parsed, (std::vector<double>{12.75, -3.5, -2.25}));

  std::setlocale(LC_ALL, "C");
  const Texts plain = ProduceTexts();
  EXPECT_EQ(german.displays, plain.displays);
  EXPECT_EQ(german.json, plain.json);
  EXPECT_EQ(german.parsed, plain.parsed);
}
} // namespace
