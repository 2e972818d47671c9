/*
 * Checks that formatted text is cut to its limit and keeps a decimal point whatever the process
 * locale.
 */
#include "TextBuffer.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(TextBuffer, FormattedPiecesAreCutToTheirLimit)
{
  TextBuffer text;
  text.SetFormatted(5, "%s", "abcdefgh");
  // A limit of -1 cuts nothing, so the pieces add up to 5 + 4 + 2 = 11 characters.
  text.AppendFormatted(-1, "|%d|", 42);
  text.AppendFormatted(2, "%s", "xyz");
  EXPECT_STREQ(text.Get(), "abcde|42|xy");
  EXPECT_EQ(text.GetLength(), 11);
}

TEST(TextBuffer, NumbersIgnoreACommaDecimalLocale)
{
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE");
    if (require && std::string(require) == "1") FAIL() << "de_DE.UTF-8 locale is not installed";
    GTEST_SKIP() << "de_DE.UTF-8 locale is not installed";
  }
  char native[32];
  std::snprintf(native, sizeof native, "%.2f", 0.5);
  TextBuffer text;
  text.SetFormatted(-1, "%f %.2f", 100.0, 0.5);
  // The locale is process-wide, so it is reset before a failed check or a later test can meet it.
  std::setlocale(LC_ALL, "C");
  EXPECT_STREQ(native, "0,50") << "the locale did not take effect; the test proves nothing";
  EXPECT_STREQ(text.Get(), "100.000000 0.50");
}
