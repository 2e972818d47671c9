/*
 * Checks what each Init function leaves in a parameter: type, range, step, flags, label, unit,
 * shape and named values. A table runs one set-up per row and compares every public property with
 * the row, while single tests cover repeated initialisation, enum items and pitch names. Further
 * tests initialise one parameter from another, which copies the set-up, may rename it and starts
 * at the default value. The last group checks the table of named values and how overlong texts are
 * cut.
 */
#include <IParam.h>
#include <ShapePowCurve.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct InitCase
{
  // Turned into the test name by CaseName, so the texts must stay distinct within the table.
  const char* what;
  friend void PrintTo(const InitCase& c, std::ostream* os) { *os << c.what; }
  // Must pass "Name" and "Group" as the name and group, because the test compares against these
  // fixed strings.
  std::function<void(IParam&)> init;
  EParamType type;
  // The value is what the parameter holds right after set-up and again after SetToDefault, so it
  // is also the expected default.
  double minVal, maxVal, step, value;
  int flags;
  const char* label;
  EParamUnit unit;
  // Rows that pass no shape expect 0, the ShapePowCurve row expects 1 and the frequency row
  // expects 2.
  int shapeID;
  std::vector<std::string> displayTexts; // texts of values 0, 1, 2...
};

class Initialisers : public testing::TestWithParam<InitCase>
{
};

TEST_P(Initialisers, SetUpTheParameter)
{
  const InitCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  c.init(param);
  EXPECT_EQ(param.Type(), c.type);
  EXPECT_EQ(param.GetMin(), c.minVal);
  EXPECT_EQ(param.GetMax(), c.maxVal);
  EXPECT_EQ(param.GetStep(), c.step);
  EXPECT_EQ(param.Value(), c.value);
  EXPECT_EQ(param.GetFlags(), c.flags);
  EXPECT_STREQ(param.GetName(), "Name");
  EXPECT_STREQ(param.GetGroup(), "Group");
  EXPECT_EQ(param.Unit(), c.unit);
  EXPECT_EQ(param.GetShapeID(), c.shapeID);
  // Stops the test on a mismatch, since the loop below indexes the expected texts by the
  // parameter's own count and could run past their end.
  ASSERT_EQ(param.NDisplayTexts(), static_cast<int>(c.displayTexts.size()));
  for (int i = 0; i < param.NDisplayTexts(); ++i)
  {
    // No expected entry has the value -1, so a call that failed to write the value would be
    // noticed.
    double value = -1;
    EXPECT_EQ(param.GetDisplayTextAtIdx(i, &value), c.displayTexts[static_cast<size_t>(i)]);
    EXPECT_EQ(value, i);
  }
  // Set clamps this to the maximum, so SetToDefault has something to undo in rows whose default is
  // not the maximum.
  param.Set(c.maxVal + 1000);
  param.SetToDefault();
  EXPECT_EQ(param.Value(), c.value);
  // The unit label is hidden while the value has a named text.
  const bool named = !c.displayTexts.empty();
  EXPECT_STREQ(param.GetLabel(), named ? "" : c.label);
}

// Enum and pitch parameters hold an index from 0, so three items give a maximum of 2. In the pitch
// row, notes 60 to 62 become 0 to 2 and the default 1 means C#3, not note number 1. The bool,
// enum, int and pitch set-ups add kFlagStepped themselves, as the int row shows by keeping
// kFlagCannotAutomate beside it. The double-based set-ups leave the flags as given.
INSTANTIATE_TEST_SUITE_P(
    All, Initialisers,
    testing::Values(
        InitCase{"bool",
                 [](IParam& p) { p.InitBool("Name", true, "", 0, "Group", "off", "on"); },
                 kTypeBool,
                 0,
                 1,
                 1,
                 1,
                 kFlagStepped,
                 "",
                 kUnitCustom,
                 0,
                 {"off", "on"}},
        InitCase{"enum with item arguments",
                 [](IParam& p) { p.InitEnum("Name", 1, 3, "", 0, "Group", "a", "b", "c"); },
                 kTypeEnum,
                 0,
                 2,
                 1,
                 1,
                 kFlagStepped,
                 "",
                 kUnitCustom,
                 0,
                 {"a", "b", "c"}},
        InitCase{"enum without item texts",
                 [](IParam& p) { p.InitEnum("Name", 2, 4, "modes", 0, "Group"); },
                 kTypeEnum,
                 0,
                 3,
                 1,
                 2,
                 kFlagStepped,
                 "modes",
                 kUnitCustom,
                 0,
                 {}},
        InitCase{"enum from a list",
                 [](IParam& p) {
                   // This form takes the item count from the list and has no label argument, so
                   // the label is empty.
                   p.InitEnum("Name", 1, {"a", "b", "c"}, 0, "Group");
                 },
                 kTypeEnum,
                 0,
                 2,
                 1,
                 1,
                 kFlagStepped,
                 "",
                 kUnitCustom,
                 0,
                 {"a", "b", "c"}},
        InitCase{"int keeps the given flags",
                 [](IParam& p)
                 { p.InitInt("Name", 4, 1, 8, "voices", kFlagCannotAutomate, "Group"); },
                 kTypeInt,
                 1,
                 8,
                 1,
                 4,
                 kFlagCannotAutomate | kFlagStepped,
                 "voices",
                 kUnitCustom,
                 0,
                 {}},
        InitCase{"pitch",
                 [](IParam& p) { p.InitPitch("Name", 1, 60, 62, 0, "Group", false); },
                 kTypeEnum,
                 0,
                 2,
                 1,
                 1,
                 kFlagStepped,
                 "",
                 kUnitCustom,
                 0,
                 {"C 3", "C#3", "D 3"}},
        InitCase{"frequency",
                 [](IParam& p) { p.InitFrequency("Name", 1000, 20, 20000, 1, 0, "Group"); },
                 kTypeDouble,
                 20,
                 20000,
                 1,
                 1000,
                 0,
                 "Hz",
                 kUnitFrequency,
                 2,
                 {}},
        InitCase{"seconds",
                 [](IParam& p) { p.InitSeconds("Name", 1.5, 0, 10, 0.1, 0, "Group"); },
                 kTypeDouble,
                 0,
                 10,
                 0.1,
                 1.5,
                 0,
                 "Seconds",
                 kUnitSeconds,
                 0,
                 {}},
        InitCase{"milliseconds",
                 [](IParam& p) { p.InitMilliseconds("Name", 20, 1, 500, 0, "Group"); },
                 kTypeDouble,
                 1,
                 500,
                 1,
                 20,
                 0,
                 "ms",
                 kUnitMilliseconds,
                 0,
                 {}},
        InitCase{"gain",
                 [](IParam& p) { p.InitGain("Name", -6, -70, 12, 0.5, 0, "Group"); },
                 kTypeDouble,
                 -70,
                 12,
                 0.5,
                 -6,
                 0,
                 "dB",
                 kUnitDB,
                 0,
                 {}},
        InitCase{"percentage",
                 [](IParam& p) { p.InitPercentage("Name", 50, 0, 100, kFlagSignDisplay, "Group"); },
                 kTypeDouble,
                 0,
                 100,
                 1,
                 50,
                 kFlagSignDisplay,
                 "%",
                 kUnitPercentage,
                 0,
                 {}},
        InitCase{"angle",
                 [](IParam& p) { p.InitAngleDegrees("Name", 90, 0, 360, 0, "Group"); },
                 kTypeDouble,
                 0,
                 360,
                 1,
                 90,
                 0,
                 "degrees",
                 kUnitDegrees,
                 0,
                 {}},
        InitCase{"double with every argument",
                 [](IParam& p)
                 {
                   // Label and unit are separate arguments: here the unit is given explicitly,
                   // while a plain InitDouble does not derive it from "%".
                   p.InitDouble("Name", 25, 0, 100, 0.01, "%", kFlagNegateDisplay, "Group",
                                ShapePowCurve{3}, kUnitPercentage);
                 },
                 kTypeDouble,
                 0,
                 100,
                 0.01,
                 25,
                 kFlagNegateDisplay,
                 "%",
                 kUnitPercentage,
                 1,
                 {}}),
    CaseName<InitCase>);

// The type is fixed by the first initialisation, while the range and the other settings follow the
// latest one. The parameter therefore still reports kTypeBool with a maximum of 10.
TEST(Initialisers, SecondInitialisationKeepsTheFirstType)
{
  IParam param;
  param.InitBool("b", false);
  param.InitDouble("d", 0.5, 0, 10, 0.5);
  EXPECT_EQ(param.Type(), kTypeBool);
  EXPECT_EQ(param.GetMax(), 10);
}

// The item count sets the range, and the texts are matched to it from the front. With 4 items and
// 2 texts, values 2 and 3 have no name; with 2 items and 4 texts, "c" and "d" are dropped.
TEST(Initialisers, EnumNamesOnlyTheItemsGiven)
{
  IParam fewer;
  fewer.InitEnum("e", 0, 4, "", 0, "", "a", "b");
  ASSERT_EQ(fewer.NDisplayTexts(), 2);
  EXPECT_STREQ(fewer.GetDisplayText(1), "b");

  IParam more;
  more.InitEnum("e", 0, 2, "", 0, "", "a", "b", "c", "d");
  ASSERT_EQ(more.NDisplayTexts(), 2);
  EXPECT_STREQ(more.GetDisplayText(2), "");
}

// The octave is the note number divided by 12, less 2, or less 1 when the flag is true. Note 60
// gives 5 and so C 3 or C 4; note 127 gives 10 with remainder 7, which is G 9. Natural notes are
// padded with a space, so the octave starts in the same column as after a sharp.
TEST(Initialisers, PitchNamesFollowTheMiddleCConvention)
{
  struct PitchCase
  {
    int minNote, maxNote;
    bool middleCisC;
    std::vector<std::string> names;
  };
  const PitchCase cases[] = {
      {60, 62, false, {"C 3", "C#3", "D 3"}},
      {60, 62, true, {"C 4", "C#4", "D 4"}},
      {0, 1, false, {"C -2", "C#-2"}},
      {10, 13, true, {"A#-1", "B -1", "C 0", "C#0"}},
      {127, 127, true, {"G 9"}},
  };
  for (const PitchCase& c : cases)
  {
    IParam param;
    // The default is an index counted from the lowest note, so 0 is valid for every range in the
    // table, including the one with a single note.
    param.InitPitch("Note", 0, c.minNote, c.maxNote, 0, "", c.middleCisC);
    std::vector<std::string> names;
    for (int i = 0; i < param.NDisplayTexts(); ++i)
      names.emplace_back(param.GetDisplayTextAtIdx(i));
    EXPECT_EQ(names, c.names) << "from note " << c.minNote;
  }
}

TEST(DisplayTextTable, AppendsInOrderWithoutReplacing)
{
  IParam param;
  param.InitInt("i", 0, 0, 10);
  param.SetDisplayText(3, "three");
  param.SetDisplayText(1, "one");
  // Naming 3 again adds a third entry. Lookup by value still returns the first one, "three", while
  // lookup by index can reach "again".
  param.SetDisplayText(3, "again");
  ASSERT_EQ(param.NDisplayTexts(), 3);
  double value = 0;
  EXPECT_STREQ(param.GetDisplayTextAtIdx(2, &value), "again");
  EXPECT_EQ(value, 3);
  EXPECT_STREQ(param.GetDisplayTextAtIdx(1), "one");
  EXPECT_STREQ(param.GetDisplayText(3), "three");
  EXPECT_STREQ(param.GetDisplayText(2), "");

  // An index past the end or below zero must give an empty text and leave the output value alone;
  // the -1 would reveal a write.
  value = -1;
  EXPECT_STREQ(param.GetDisplayTextAtIdx(3, &value), "");
  EXPECT_STREQ(param.GetDisplayTextAtIdx(-1, &value), "");
  EXPECT_EQ(value, -1);
}

TEST(DisplayTextTable, GrowsPastManyEntries)
{
  IParam param;
  param.InitInt("i", 0, 0, 999);
  for (int i = 0; i < 1000; ++i)
    param.SetDisplayText(i, std::to_string(i).c_str());
  ASSERT_EQ(param.NDisplayTexts(), 1000);
  // The earliest entry has been through every growth of the table, so it is the one that would
  // show lost or stale contents.
  EXPECT_STREQ(param.GetDisplayText(0), "0");
  EXPECT_STREQ(param.GetDisplayText(999), "999");
}

// Replacement happens once, at the first match, and leaves the name as it is when there is no
// match. An empty search text counts as no match; otherwise "2" would be put in front of the name.
// An empty replacement removes the match, so dropping "Osc 1 " leaves "Level 1".
TEST(Clone, ReplacesTheSearchTextInTheName)
{
  struct CloneCase
  {
    const char* search;
    const char* replace;
    const char* name;
  };
  const CloneCase cases[] = {
      {"1", "2", "Osc 2 Level 1"}, // only the first occurrence
      {"9", "2", "Osc 1 Level 1"},
      {"", "2", "Osc 1 Level 1"},
      {"Osc 1 ", "", "Level 1"},
  };
  IParam source;
  source.InitDouble("Osc 1 Level 1", 0, 0, 1, 0.01);
  for (const CloneCase& c : cases)
  {
    IParam clone;
    clone.Init(source, c.search, c.replace, "");
    EXPECT_STREQ(clone.GetName(), c.name) << "search '" << c.search << "'";
  }
}

// The source is given a non-default value for nearly every setting, so a field that was not copied
// would show up. The value is the exception: a clone starts at the copied default.
TEST(Clone, CopiesTheSetupButNotTheValue)
{
  IParam source;
  int calls = 0;
  source.InitDouble("Osc 1 Level", 0.25, 0, 2, 0.05, "dB", kFlagSignDisplay, "Osc 1",
                    ShapePowCurve{3}, kUnitDB,
                    [&calls](double, TextBuffer& text)
                    {
                      ++calls;
                      text.Set("custom");
                    });
  source.SetDisplayText(1.5, "most");
  source.SetDisplayText(2, "full");
  // Moves the source off its default; otherwise a copied value could not be told from a restored
  // default of 0.25.
  source.Set(1.5);

  IParam clone;
  // An empty group argument keeps the source's group, even though the search text also occurs in
  // it: the replacement applies to the name alone.
  clone.Init(source, "1", "2", "");
  EXPECT_STREQ(clone.GetName(), "Osc 2 Level");
  EXPECT_STREQ(clone.GetGroup(), "Osc 1");
  EXPECT_EQ(clone.Type(), kTypeDouble);
  EXPECT_EQ(clone.GetDefault(), 0.25);
  EXPECT_EQ(clone.Value(), 0.25);
  EXPECT_EQ(clone.GetMin(), 0);
  EXPECT_EQ(clone.GetMax(), 2);
  EXPECT_EQ(clone.GetStep(), 0.05);
  EXPECT_EQ(clone.GetFlags(), kFlagSignDisplay);
  EXPECT_EQ(clone.Unit(), kUnitDB);
  // Visible because the clone's value of 0.25 has no named text.
  EXPECT_STREQ(clone.GetLabel(), "dB");
  EXPECT_EQ(clone.GetShapeID(), 1);
  EXPECT_EQ(clone.GetShapeValue(), 3);
  // The clone has a shape object of its own with the same ID and value, so the two parameters do
  // not share one.
  EXPECT_NE(&clone.GetShape(), &source.GetShape());
  ASSERT_EQ(clone.NDisplayTexts(), 2);
  EXPECT_STREQ(clone.GetDisplayTextAtIdx(1), "full");

  TextBuffer text;
  // The callback captured the counter by reference, so running it through the clone raises calls
  // to 1 and proves that the function came along with the set-up.
  clone.GetDisplay(1, false, text);
  EXPECT_STREQ(text.Get(), "custom");
  EXPECT_EQ(calls, 1);

  IParam regrouped;
  // A non-empty group argument replaces the source's group.
  regrouped.Init(source, "1", "3", "Osc 3");
  EXPECT_STREQ(regrouped.GetGroup(), "Osc 3");
}

// A parameter without a type takes the source's, whereas one that was already initialised keeps
// its own, the same rule as for a second Init call.
TEST(Clone, KeepsItsOwnTypeAndTakesTheSourceTypeOtherwise)
{
  IParam source;
  source.InitEnum("Mode", 1, {"a", "b"});
  IParam fresh;
  fresh.Init(source, "", "", "");
  EXPECT_EQ(fresh.Type(), kTypeEnum);
  EXPECT_EQ(fresh.Value(), 1);

  IParam typed;
  typed.InitInt("i", 0, 0, 3);
  typed.Init(source, "", "", "");
  EXPECT_EQ(typed.Type(), kTypeInt);
}

// Source and target are the same object, so the named values are read from the very table they are
// appended to. InitBool leaves "off" and "on"; a total of 4 shows that just those two were copied
// and that the loop did not chase its own additions. The name must likewise survive being read and
// rewritten in place.
TEST(Clone, FromItselfAppendsItsOwnTexts)
{
  IParam param;
  param.InitBool("Switch 1", false);
  param.Init(param, "1", "2", "");
  EXPECT_STREQ(param.GetName(), "Switch 2");
  ASSERT_EQ(param.NDisplayTexts(), 4);
  EXPECT_STREQ(param.GetDisplayTextAtIdx(3), "on");
}

// The fixed fields hold 31 bytes; longer texts are cut, never written past the field.
TEST(FixedTexts, LongTextsAreTruncatedTo31Bytes)
{
  // Nine characters over the limit, so each field below has to drop part of it.
  const std::string longText(40, 'x');
  const std::string kept(31, 'x');
  IParam param;
  param.InitDouble(longText.c_str(), 0, 0, 1, 0.01, longText.c_str(), 0, longText.c_str());
  param.SetDisplayText(0.5, longText.c_str());
  // Comparing with a std::string compares the contents, not the pointers.
  EXPECT_EQ(param.GetName(), kept);
  EXPECT_EQ(param.GetLabel(), kept);
  EXPECT_EQ(param.GetGroup(), kept);
  EXPECT_EQ(param.GetDisplayText(0.5), kept);

  IParam clone;
  // The limit applies after the replacement: swapping the first of 31 characters for four gives
  // 34, and the cut to 31 leaves the four new ones and 27 of the old.
  clone.Init(param, "x", "yyyy", "");
  EXPECT_EQ(clone.GetName(), "yyyy" + std::string(27, 'x'));

  TextBuffer display;
  param.GetDisplay(0.5, false, display);
  EXPECT_EQ(display.Str(), kept);
  double value = 0;
  // The stored text is the cut one, so what GetDisplay shows can be mapped back to its value.
  EXPECT_TRUE(param.MapDisplayText(kept.c_str(), &value));
  EXPECT_EQ(value, 0.5);
}

// The cut falls on a character boundary, because half a multi-byte sequence would be invalid
// UTF-8. The kept text can therefore be shorter than 31 bytes.
TEST(FixedTexts, TruncationKeepsWholeUtf8Characters)
{
  struct Utf8Case
  {
    std::string text, kept;
  };
  // These lengths place a multi-byte character at the limit: 30 + 2 = 32 bytes is one too many and
  // the character goes, 29 + 2 = 31 just fits, and 29 + 3 = 32 again loses the whole character.
  const std::string ascii30(30, 'a');
  const std::string ascii29(29, 'a');
  const Utf8Case cases[] = {
      {std::string(31, 'a'), std::string(31, 'a')},
      {ascii30 + "\xC3\xA9", ascii30},                    // two-byte character over the limit
      {ascii29 + "\xC3\xA9" + "b", ascii29 + "\xC3\xA9"}, // fits exactly
      {ascii29 + "\xE2\x82\xAC", ascii29},                // three-byte character cut
  };
  for (const Utf8Case& c : cases)
  {
    IParam param;
    param.InitDouble(c.text.c_str(), 0, 0, 1, 0.01);
    EXPECT_EQ(param.GetName(), c.kept) << c.text;
  }
}
} // namespace
