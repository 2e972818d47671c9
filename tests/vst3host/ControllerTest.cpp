// The edit controller: parameter list, conversions and texts, host edits, units, MIDI
// mapping and programs.
#include "HostRig.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
TEST(Controller, ParameterIdsAreUniqueAndInfoIsConsistent)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  IEditController* c = plug->Controller();
  ASSERT_NE(c, nullptr);
  std::set<ParamID> ids;
  for (const auto& p : plug->Parameters())
  {
    // insert reports false in second when the ID is already in the set.
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate ID " << p.id;
    EXPECT_FALSE(p.title.empty()) << p.id;
    EXPECT_GE(p.defaultNormalized, 0.0);
    EXPECT_LE(p.defaultNormalized, 1.0);
    const double v = c->getParamNormalized(p.id);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << p.title;
    // Text of the current value parses back to (about) the same value.
    String128 text{};
    ASSERT_EQ(c->getParamStringByValue(p.id, v, text), kResultOk) << p.title;
    // Starts outside the valid range, so a call that reports success without writing a value fails
    // the comparison below.
    ParamValue parsed = -1.0;
    // Parsing text is optional here: a parameter that refuses it skips the comparison and does not
    // fail.
    if (c->getParamValueByString(p.id, text, parsed) == kResultOk)
    {
      // Text is rounded, so the match is loose: one whole step for a stepped parameter, such as
      // 0.25 with a stepCount of 4, and 0.02 for a continuous one.
      EXPECT_NEAR(parsed, v, p.stepCount ? 1.0 / p.stepCount : 0.02) << p.title;
    }
    // No text is involved in this round trip, so the tolerance can be tight.
    EXPECT_NEAR(c->plainParamToNormalized(p.id, c->normalizedParamToPlain(p.id, v)), v, 1e-6)
        << p.title;
  }
}

TEST(Controller, ParameterIndexOutOfRangeIsRefused)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  IEditController* c = plug->Controller();
  // The count itself is the first index past the end. With six parameters the loop tries 6, 106,
  // -1 and -1000.
  for (int32 index : {c->getParameterCount(), c->getParameterCount() + 100, -1, -1000})
  {
    ParameterInfo info{};
    tresult result = kResultOk;
    try
    {
      result = c->getParameterInfo(index, info);
    }
    catch (...)
    {
      ADD_FAILURE() << "getParameterInfo(" << index << ") let an exception out of the module";
      continue;
    }
    EXPECT_NE(result, kResultOk) << "index " << index;
  }
}

TEST(Controller, SetParamNormalizedIsReadBack)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  for (const auto& p : plug->Parameters())
  {
    if (p.flags & ParameterInfo::kIsReadOnly) continue;
    // A stepped parameter may snap 0.3 to its nearest step, but 1.0 is the last step whatever the
    // count.
    const double wanted = p.stepCount > 0 ? 1.0 : 0.3;
    EXPECT_EQ(plug->Controller()->setParamNormalized(p.id, wanted), kResultOk) << p.title;
    // Single precision is enough for a host to read its value back.
    EXPECT_NEAR(plug->Controller()->getParamNormalized(p.id), wanted, 1e-6) << p.title;
  }
}

TEST(Controller, BrackleParameterList)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  const auto params = plug->Parameters();
  // The five entries in the table below plus the bypass parameter.
  ASSERT_EQ(params.size(), 6u);
  struct Expected
  {
    ParamID id;
    const char* title;
    double defaultNormalized;
  };
  const Expected expected[5] = {{0, "Resolution", 0.5},
                                {1, "Downsample", 0.5},
                                {2, "Gate Rate", 0.0},
                                {3, "Mix", 0.5},
                                {4, "Volume", 1.0}};
  for (const Expected& e : expected)
  {
    const auto p = plug->FindParameter(e.title);
    ASSERT_TRUE(p) << e.title;
    EXPECT_EQ(p->id, e.id);
    EXPECT_EQ(p->units, "%");
    EXPECT_EQ(p->shortTitle, "");
    EXPECT_EQ(p->stepCount, 0);
    // Compared as a whole, so an additional flag fails as well as a missing one.
    EXPECT_EQ(p->flags, ParameterInfo::kCanAutomate);
    EXPECT_DOUBLE_EQ(p->defaultNormalized, e.defaultNormalized);
    // Both ends of the plain scale are checked, which makes a default of 0.5 in the table mean 50
    // %.
    EXPECT_DOUBLE_EQ(plug->ToPlain(e.id, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(plug->ToPlain(e.id, 1.0), 100.0);
  }
  const auto bypass = plug->BypassParameter();
  ASSERT_TRUE(bypass);
  EXPECT_EQ(bypass->id, kBypassId);
  EXPECT_EQ(bypass->title, "Bypass");
  EXPECT_EQ(bypass->flags, 0x10009);
  EXPECT_EQ(bypass->stepCount, 1);
  EXPECT_EQ(plug->ValueText(kBypassId, 0.0), "off");
  EXPECT_EQ(plug->ValueText(kBypassId, 1.0), "on");
  String128 on{};
  vst3host::ToUtf16("on", on, 128);
  // Starts at the value for "off", so the 1.0 below can only come from parsing "on".
  ParamValue value = 0.0;
  EXPECT_EQ(plug->Controller()->getParamValueByString(kBypassId, on, value), kResultOk);
  EXPECT_EQ(value, 1.0);
}

TEST(Controller, BrackleTextsAndConversions)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  EXPECT_EQ(plug->ValueText(4, 0.5), "50.0");
  String128 text{};
  vst3host::ToUtf16("25", text, 128);
  // Parameter 4 is Volume with a plain range of 0 to 100, so "25" has to come back as 25 / 100 =
  // 0.25.
  ParamValue value = 0.0;
  EXPECT_EQ(plug->Controller()->getParamValueByString(4, text, value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.25);
  vst3host::ToUtf16("not a number", text, 128);
  // Text that is no number is accepted and read as zero. The variable still holds 0.25 from the
  // call before, so the 0.0 proves that it was written.
  EXPECT_EQ(plug->Controller()->getParamValueByString(4, text, value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.0);

  EXPECT_EQ(plug->Controller()->setParamNormalized(0, 0.3), kResultOk);
  EXPECT_DOUBLE_EQ(plug->Controller()->getParamNormalized(0), 0.3);
  std::vector<char> state;
  ASSERT_TRUE(plug->SaveState(state));
  double resolution = 0.0;
  // The state begins with parameter 0 as a double in plain units: 0.3 set above is saved as 30.0.
  // memcpy is used because a char buffer need not be aligned for a double.
  std::memcpy(&resolution, state.data(), sizeof resolution);
  EXPECT_DOUBLE_EQ(resolution, 30.0);

  // For an unknown ID a read gives 0.0, while a write is refused.
  EXPECT_EQ(plug->Controller()->getParamNormalized(12345), 0.0);
  EXPECT_EQ(plug->Controller()->setParamNormalized(12345, 0.5), kResultFalse);
  // The result code is left open: clamping the value and ignoring the call both pass, as long as
  // what is read back stays within 0 to 1.
  for (double wild : {-1.0, 2.0})
  {
    plug->Controller()->setParamNormalized(3, wild);
    const double v = plug->Controller()->getParamNormalized(3);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << wild;
  }
}

TEST(Controller, BrackleUnitsMidiMappingAndPrograms)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  FUnknownPtr<IUnitInfo> units(plug->Controller());
  ASSERT_TRUE(units);
  ASSERT_EQ(units->getUnitCount(), 1);
  UnitInfo root{};
  ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
  EXPECT_EQ(root.id, 0);
  EXPECT_EQ(root.parentUnitId, -1);
  EXPECT_EQ(vst3host::ToUtf8(root.name), "Root");
  EXPECT_EQ(units->getProgramListCount(), 0);
  ProgramListInfo list{};
  // With no program lists, index 0 is already out of range.
  EXPECT_EQ(units->getProgramListInfo(0, list), kResultFalse);
  String128 name{};
  // This list ID is answered although the list count is zero; another ID, such as 1 below, is
  // refused.
  EXPECT_EQ(units->getProgramName(65537, 0, name), kResultOk);
  EXPECT_EQ(vst3host::ToUtf8(name), "Default");
  EXPECT_EQ(units->getProgramName(1, 0, name), kResultFalse);

  FUnknownPtr<IMidiMapping> mapping(plug->Controller());
  ASSERT_TRUE(mapping);
  ParamID id = 0;
  // The arguments are bus, channel and controller. Bus 0 with channel 0 is mapped; changing either
  // one to 1 is refused.
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
  EXPECT_EQ(id, 65545u);
  EXPECT_EQ(mapping->getMidiControllerAssignment(1, 0, 7, id), kResultFalse);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 1, 7, id), kResultFalse);
}

TEST(Controller, BrackleSetParamNormalizedSendsNoEditToTheHost)
{
  REQUIRE_BRACKLE();
  // Host-driven changes must not be echoed back as edits (that would loop in a host).
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  // Drops whatever creating the instance reported, so the loop sees only events caused by the two
  // calls below.
  plug->Handler().Clear();
  plug->Controller()->setParamNormalized(1, 0.7);
  plug->Controller()->setParamNormalized(kBypassId, 1.0);
  // Restart notices are allowed and an empty list passes; an event of another kind fails.
  for (const auto& e : plug->Handler().Events())
    EXPECT_EQ(e.kind, vst3host::ComponentHandler::Kind::kRestart) << "edit of " << e.id;
}
} // namespace
