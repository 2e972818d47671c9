/*
 * Checks the parser that recognises the delegate's SAMFD script and takes the tag and the Base64
 * payload out of it; other scripts must be refused.
 */
#include "ArbitraryMessageScript.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ScriptCase
{
  const char* script;
  bool parsed;
  int msgTag;
  const char* base64;
};

// What the plug-in's delegate writes, SAMFD(tag, size, 'payload'), and scripts that only look
// like it: those must reach the page untouched.
TEST(ArbitraryMessageScript, TakesApartOnlyTheDelegatesCall)
{
  // The match is strict: one missing space, a leading blank, a quote inside the payload or text
  // after the bracket is enough to refuse. The size is not compared with the payload, as 2737
  // beside eight characters is accepted.
  const ScriptCase cases[] = {
      {"SAMFD(2, 2737, 'AAAAgD8=')", true, 2, "AAAAgD8="},
      {"SAMFD(-1, 0, '')", true, -1, ""},
      {"SAMFD(3, 5, 'ZXJyb3I=')", true, 3, "ZXJyb3I="},
      {"SAMFD(2, 9, 'AAAA')x", false, 0, ""},
      {"SAMFD(2, 9, 'AAAA'); alert(1)", false, 0, ""},
      {"SAMFD(2, 9, 'AA'AA')", false, 0, ""},
      {"SAMFD(2,9,'AAAA')", false, 0, ""},
      {"SAMFD(x, 9, 'AAAA')", false, 0, ""},
      {"SAMFD(2, 9, 'AAAA'", false, 0, ""},
      {"SCMFD(1, 2, 9, 'AAAA')", false, 0, ""},
      {"SPVFD(1, 0.500000)", false, 0, ""},
      {" SAMFD(2, 9, 'AAAA')", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const ScriptCase& c : cases)
  {
    ArbitraryMessageScript call;
    ASSERT_EQ(ParseArbitraryMessageScript(c.script, call), c.parsed) << c.script;
    // After a refusal the contents of call are left unchecked.
    if (!c.parsed) continue;
    EXPECT_EQ(call.msgTag, c.msgTag) << c.script;
    EXPECT_EQ(std::string(call.base64), c.base64) << c.script;
  }
}
} // namespace
