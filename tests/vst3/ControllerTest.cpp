/*
 * Exercises the controller side of the plug-in: parameter info and texts, value changes in both
 * directions, units, programs, channel context and the editor view. Changes made by the host go in
 * through the VST3 interface and are then read back from the plug-in's own parameters. Calls in
 * the other direction are caught by RecordingHandler and RecordingFrame, which log what the
 * plug-in asks of the component handler and the plug frame.
 */
#include "BrackleInstance.h"
#include "IPlugVST3Parameter.h"
#include "TestPlugs.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
// Fetches the text the host would show for a normalised value. EXPECT_EQ records a failed call
// without ending the test, and since text starts zeroed, a call that fails without writing gives
// an empty string.
std::u16string ParamText(IEditController* controller, ParamID id, ParamValue value)
{
  String128 text{};
  EXPECT_EQ(controller->getParamStringByValue(id, value, text), kResultOk);
  return std::u16string(text);
}

// Records what the instance tells the host.
class RecordingHandler : public IComponentHandler
{
public:
  tresult PLUGIN_API beginEdit(ParamID id) override
  {
    // Each callback appends a short token that ends in a space, so a whole sequence can be
    // compared as one string, such as "b3 p3=0.25 e3 ".
    log << "b" << id << " ";
    return kResultOk;
  }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
  {
    log << "p" << id << "=" << value << " ";
    return kResultOk;
  }
  tresult PLUGIN_API endEdit(ParamID id) override
  {
    log << "e" << id << " ";
    return kResultOk;
  }
  tresult PLUGIN_API restartComponent(int32 flags) override
  {
    // Flags are gathered with OR, so a later check also sees the flags of earlier restarts.
    restartFlags |= flags;
    return kResultOk;
  }
  BRACKLE_TEST_UNKNOWN(IComponentHandler)

  std::ostringstream log;
  int32 restartFlags = 0;
};
} // namespace

TEST(Controller, PublishesTheFiveParametersAndBypass)
{
  BrackleInstance instance;
  IEditController* controller = instance.plug;
  ASSERT_EQ(controller->getParameterCount(), 6);

  struct Expected
  {
    const char16_t* title;
    double defaultValue;
  };
  // Indexed by parameter ID, 0 to 4. The defaults are normalised, so 0.5 means 50 %.
  const Expected expected[] = {{u"Resolution", 0.5},
                               {u"Downsample", 0.5},
                               {u"Gate Rate", 0.0},
                               {u"Mix", 0.5},
                               {u"Volume", 1.0}};
  for (ParamID id = 0; id < 5; ++id)
  {
    ParameterInfo info{};
    ASSERT_EQ(instance.plug->getParameterInfoByTag(id, info), kResultOk);
    EXPECT_EQ(std::u16string(info.title), expected[id].title);
    EXPECT_EQ(std::u16string(info.units), u"%");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, expected[id].defaultValue);
    EXPECT_EQ(info.unitId, kRootUnitId);
  }
  ParameterInfo bypass{};
  // Bypass is the sixth parameter of the count above. Its tag 0x10000 lies apart from the IDs 0 to
  // 4, so the loop does not reach it.
  ASSERT_EQ(instance.plug->getParameterInfoByTag(0x10000, bypass), kResultOk);
  EXPECT_EQ(std::u16string(bypass.title), u"Bypass");
  // 0x10009 is kIsBypass (0x10000), kIsList (8) and kCanAutomate (1) together. The step count of 1
  // below means two states, off and on.
  EXPECT_EQ(bypass.flags, 0x10009);
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_EQ(ParamText(controller, 0x10000, 0.0), u"off");
  EXPECT_EQ(ParamText(controller, 0x10000, 1.0), u"on");
  ParamValue parsed = 0.0;
  // The const_cast is there because the interface takes a non-const TChar pointer for a text it
  // reads.
  ASSERT_EQ(controller->getParamValueByString(0x10000, const_cast<TChar*>(u"on"), parsed),
            kResultOk);
  EXPECT_EQ(parsed, 1.0);

  auto* units = static_cast<IUnitInfo*>(instance.plug);
  ASSERT_EQ(units->getUnitCount(), 1);
  UnitInfo root{};
  ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
  EXPECT_EQ(std::u16string(root.name), u"Root");
  // The root unit is the only one here, and kNoParentUnitId marks it as the top of the tree.
  EXPECT_EQ(root.parentUnitId, kNoParentUnitId);
}

TEST(Controller, TextsAndConversionsGoThroughTheParameter)
{
  BrackleInstance instance;
  IEditController* controller = instance.plug;
  // Texts are in percent with one decimal, without the unit, which ParameterInfo carries
  // separately.
  EXPECT_EQ(ParamText(controller, kVolume, 0.5), u"50.0");
  ParamValue value = 0.0;
  ASSERT_EQ(controller->getParamValueByString(kMix, const_cast<TChar*>(u"25"), value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.25);
  // Text that is no number is not refused: the call succeeds and writes 0, replacing the 0.25 that
  // value held from the call before.
  ASSERT_EQ(controller->getParamValueByString(kMix, const_cast<TChar*>(u"loud"), value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.0);
  // Plain values are percentages, so 0.25 becomes 25 and 75 goes back to 0.75.
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(kResolution, 0.25), 25.0);
  EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(kResolution, 75.0), 0.75);
}

TEST(Controller, SetParamNormalizedReachesTheParameter)
{
  BrackleInstance instance;
  IEditController* controller = instance.plug;
  ASSERT_EQ(controller->setParamNormalized(kResolution, 0.3), kResultOk);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(kResolution), 0.3);
  // The controller and the plug-in's own parameter must agree after one call: normalised 0.3 is 30
  // on the plain side.
  EXPECT_DOUBLE_EQ(instance.plug->GetParam(kResolution)->Value(), 30.0);

  // Bypass only moves its object; the processor follows the process call.
  ASSERT_EQ(controller->setParamNormalized(0x10000, 1.0), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(0x10000), 1.0);
  EXPECT_FALSE(instance.plug->GetBypassed());

  // 77 is not a parameter tag, so setting it is refused and reading it falls back to 0.
  EXPECT_EQ(controller->setParamNormalized(77, 0.5), kResultFalse);
  EXPECT_EQ(controller->getParamNormalized(77), 0.0);
}

TEST(Controller, EditorEditsReachTheHostInOrder)
{
  BrackleInstance instance;
  RecordingHandler handler;
  ASSERT_EQ(instance.plug->setComponentHandler(&handler), kResultOk);

  // An edit from the editor is a begin, a value and an end, and the host has to see them in that
  // order so that it can record them as one gesture. kMix is ID 3 in the log.
  instance.plug->BeginInformHostOfParamChangeFromUI(kMix);
  instance.plug->SendParameterValueFromUI(kMix, 0.25);
  instance.plug->EndInformHostOfParamChangeFromUI(kMix);
  EXPECT_EQ(handler.log.str(), "b3 p3=0.25 e3 ");
  // Besides telling the host, the edit has to reach both the controller's normalised value, 0.25,
  // and the plug-in's parameter, 25.
  EXPECT_DOUBLE_EQ(instance.plug->getParamNormalized(kMix), 0.25);
  EXPECT_DOUBLE_EQ(instance.plug->GetParam(kMix)->Value(), 25.0);

  handler.log.str("");
  // Set takes the plain value 10, which goes out as p2=0.1. DirtyParametersFromUI then sends one
  // performEdit for each of the five parameters, with no begin or end around them and without
  // bypass.
  instance.plug->GetParam(kGateRate)->Set(10.0);
  instance.plug->DirtyParametersFromUI();
  EXPECT_EQ(handler.log.str(), "p0=0.5 p1=0.5 p2=0.1 p3=0.25 p4=1 ");
  EXPECT_DOUBLE_EQ(instance.plug->getParamNormalized(kGateRate), 0.1);

  instance.plug->InformHostOfParameterDetailsChange();
  EXPECT_EQ(handler.restartFlags, kParamTitlesChanged);
  instance.plug->SetLatency(0);
  // The title flag from the call before is still in restartFlags, so the expected value is both
  // flags joined. SetLatency(0) has to notify the host too.
  EXPECT_EQ(handler.restartFlags, kParamTitlesChanged | kLatencyChanged);
  // The handler is declared after the instance and so is destroyed first. Clearing it here keeps
  // the instance from holding a pointer to a dead object.
  instance.plug->setComponentHandler(nullptr);
}

TEST(Controller, GroupsBecomeUnitsAndSurviveReinitialise)
{
  // Two parameters share one group name, and a repeated name must not make a second unit: root,
  // Tone and Level give three.
  TestPlugOptions options;
  options.groups[0] = "Tone";
  options.groups[1] = "Tone";
  options.groups[2] = "Level";
  Owned<RecordingPlug> plug(new RecordingPlug(options));
  // The second round shows that terminate left no units behind, which would raise the count above
  // 3, and that initialise builds them again with the same IDs.
  for (int round = 0; round < 2; ++round)
  {
    ASSERT_EQ(plug->initialize(nullptr), kResultOk);
    ASSERT_EQ(plug->getUnitCount(), 3);
    UnitInfo unit{};
    // Index 0 is the root, so the groups start at 1 and are numbered in the order in which the
    // parameters first name them.
    ASSERT_EQ(plug->getUnitInfo(1, unit), kResultOk);
    EXPECT_EQ(unit.id, 1);
    EXPECT_EQ(unit.parentUnitId, kRootUnitId);
    EXPECT_EQ(std::u16string(unit.name), u"Tone");
    ASSERT_EQ(plug->getUnitInfo(2, unit), kResultOk);
    EXPECT_EQ(unit.id, 2);
    EXPECT_EQ(std::u16string(unit.name), u"Level");
    ParameterInfo info{};
    ASSERT_EQ(plug->getParameterInfoByTag(1, info), kResultOk);
    EXPECT_EQ(info.unitId, 1);
    ASSERT_EQ(plug->getParameterInfoByTag(2, info), kResultOk);
    EXPECT_EQ(info.unitId, 2);
    plug->terminate();
  }
}

TEST(Controller, ProgramsAndChannelContext)
{
  BrackleInstance instance;
  Brackle& plug = *instance.plug;
  String128 name{};
  EXPECT_EQ(plug.getProgramListCount(), 0);
  // The list count is 0, yet a direct request for program 0 of list 0x10001 is still answered with
  // a name. List 0 is refused.
  ASSERT_EQ(plug.getProgramName(0x10001, 0, name), kResultOk);
  EXPECT_EQ(std::u16string(name), u"Default");
  EXPECT_EQ(plug.getProgramName(0, 0, name), kResultFalse);
  ProgramListInfo listInfo{};
  EXPECT_EQ(plug.getProgramListInfo(0, listInfo), kResultFalse);

  // A reference-counted object, so it is made with new and given up with release.
  HostAttributeList* list = new HostAttributeList();
  list->setInt(ChannelContext::kChannelNameLengthKey, 5);
  list->setString(ChannelContext::kChannelNameKey, u"Dr\u00fcms");
  // The colour is packed as ARGB: 0xFF102030 is alpha 0xFF, red 0x10, green 0x20 and blue 0x30.
  // The u suffix keeps the value positive when it is widened to int64.
  list->setInt(ChannelContext::kChannelColorKey, static_cast<int64>(0xFF102030u));
  list->setInt(ChannelContext::kChannelIndexKey, 4);
  EXPECT_EQ(plug.setChannelContextInfos(list), kResultOk);
  list->release();
  TextBuffer track;
  plug.GetTrackName(track);
  // The name arrives as UTF-16 and is kept as UTF-8, so the single character U+00FC becomes the
  // two bytes C3 BC.
  EXPECT_STREQ(track.Get(), "Dr\xc3\xbcms");
  int r = 0, g = 0, b = 0;
  plug.GetTrackColor(r, g, b);
  EXPECT_EQ(r, 0x10);
  EXPECT_EQ(g, 0x20);
  EXPECT_EQ(b, 0x30);
  EXPECT_EQ(plug.GetTrackIndex(), 4);

  // Attributes that are missing leave what the host sent before.
  HostAttributeList* empty = new HostAttributeList();
  EXPECT_EQ(plug.setChannelContextInfos(empty), kResultOk);
  empty->release();
  plug.GetTrackName(track);
  EXPECT_STREQ(track.Get(), "Dr\xc3\xbcms");
  EXPECT_EQ(plug.setChannelContextInfos(nullptr), kResultFalse);
}

namespace
{
// Reads the size of a string buffer as a count of characters, as Ardour 7 does, and fills
// all of it: a buffer sized in bytes for half as many characters would overflow.
class CharCountingAttributeList : public HostAttributeList
{
public:
  // Answers the channel name itself and leaves other attributes to the base class. The loop writes
  // size characters, the name and then zeros: for a size of 8 that is "Bus 1" and three zeros.
  tresult PLUGIN_API getString(AttrID aid, TChar* string, uint32 size) override
  {
    if (std::string_view(aid) != ChannelContext::kChannelNameKey)
      return HostAttributeList::getString(aid, string, size);
    const std::u16string name = u"Bus 1";
    for (uint32 i = 0; i < size; ++i)
      string[i] = i < name.size() ? name[i] : 0;
    return kResultTrue;
  }
};
} // namespace

TEST(Controller, ChannelNameBufferSurvivesHostsCountingCharacters)
{
  BrackleInstance instance;
  auto* list = new CharCountingAttributeList();
  // The length is given as well, so the plug-in can size its buffer from it: five characters for
  // "Bus 1", not counting the closing zero.
  list->setInt(ChannelContext::kChannelNameLengthKey, 5);
  EXPECT_EQ(instance.plug->setChannelContextInfos(list), kResultOk);
  list->release();
  TextBuffer track;
  instance.plug->GetTrackName(track);
  EXPECT_STREQ(track.Get(), "Bus 1");
}

namespace
{
class RecordingFrame : public IPlugFrame
{
public:
  // Records the request and reports success, but does not call onSize on the view.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override
  {
    ++resizes;
    lastView = view;
    lastRect = *rect;
    return kResultOk;
  }
  BRACKLE_TEST_UNKNOWN(IPlugFrame)

  int resizes = 0;
  IPlugView* lastView = nullptr;
  ViewRect lastRect;
};
} // namespace

TEST(Controller, EditorResizeAsksTheFrameOnlyForANewSize)
{
  BrackleInstance instance;
  Brackle& plug = *instance.plug;
  // A null stream or state is accepted by these three calls and answered with kResultOk.
  EXPECT_EQ(plug.setEditorState(nullptr), kResultOk);
  EXPECT_EQ(plug.getEditorState(nullptr), kResultOk);
  EXPECT_EQ(plug.setComponentState(nullptr), kResultOk);

  // Without a view only the size is kept.
  EXPECT_TRUE(plug.EditorResize(800, 500));
  EXPECT_EQ(plug.GetEditorWidth(), 800);

  IPlugView* view = plug.createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  RecordingFrame frame;
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  // The view exists now, but 800 by 500 is the size already kept, so the frame must not be asked.
  // The result is true all the same.
  EXPECT_TRUE(plug.EditorResize(800, 500));
  EXPECT_EQ(frame.resizes, 0);
  EXPECT_TRUE(plug.EditorResize(640, 480));
  ASSERT_EQ(frame.resizes, 1);
  EXPECT_EQ(frame.lastView, view);
  EXPECT_EQ(frame.lastRect.getWidth(), 640);
  EXPECT_EQ(frame.lastRect.getHeight(), 480);
  EXPECT_EQ(plug.GetEditorHeight(), 480);
  // The frame lives on the stack, so the view has to let go of it before the test ends.
  view->setFrame(nullptr);
  view->release();
}

TEST(Controller, IndicesAndValuesTheHostMadeUpAreRefusedWithoutThrowing)
{
  BrackleInstance instance;
  Brackle& plug = *instance.plug;
  ParameterInfo info{};
  UnitInfo unit{};
  String128 text{};
  // The six parameters have indices 0 to 5, so 6 is the first one past the end. With a single
  // unit, all four are outside the unit range too.
  for (int32 index : {-1000, -1, 6, 106})
  {
    EXPECT_EQ(plug.getParameterInfo(index, info), kResultFalse) << index;
    EXPECT_EQ(plug.getUnitInfo(index, unit), kResultFalse) << index;
  }
  // Values outside 0 to 1, and NaN, still have to give a text for a known tag. The unknown tag
  // below is what gets refused.
  for (double value : {-3.0, 5.0, std::nan("")})
    EXPECT_EQ(plug.getParamStringByValue(0x10000, value, text), kResultOk) << value;
  EXPECT_EQ(plug.getParamStringByValue(12345, 0.5, text), kResultFalse);
  // The list ID is the one that answered for program 0, so it is the program index 99 that is
  // refused here.
  EXPECT_EQ(plug.getProgramInfo(0x10001, 99, "name", text), kResultFalse);
  EXPECT_EQ(plug.getProgramPitchName(0x10001, 99, 60, text), kResultFalse);
}

// Hosts often run with the user's locale: the host's texts must not follow it.
TEST(Controller, TextsIgnoreACommaLocale)
{
  // setlocale returns null when the locale is not installed. The test is then skipped, unless
  // BRACKLE_REQUIRE_LOCALE is "1", which makes the missing locale a failure.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE");
    if (require && std::string(require) == "1") FAIL() << "locale de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  {
    BrackleInstance instance;
    IEditController* controller = instance.plug;
    // With this locale the C library would print 50,5 and stop reading "25.5" at the point, giving
    // 0.25. Both directions have to use the point regardless.
    EXPECT_EQ(ParamText(controller, kVolume, 0.505), u"50.5");
    ParamValue value = 0.0;
    ASSERT_EQ(controller->getParamValueByString(kMix, const_cast<TChar*>(u"25.5"), value),
              kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.255);
  }
  // The locale belongs to the whole process, so without this the tests that follow would run under
  // it.
  std::setlocale(LC_ALL, "C");
}

TEST(Controller, CreateViewMakesOneEditorViewPerRequest)
{
  BrackleInstance instance;
  Brackle& plug = *instance.plug;
  // An unknown view name and a null name both give no view.
  EXPECT_EQ(plug.createView("other"), nullptr);
  EXPECT_EQ(plug.createView(nullptr), nullptr);
  IPlugView* view = plug.createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(plug.GetEditorView(), view);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  IPlugView* second = plug.createView(ViewType::kEditor);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, view);
  // The plug-in remembers the newest view. Releasing the older one must not clear that pointer,
  // while releasing the remembered one must, or it would dangle.
  EXPECT_EQ(plug.GetEditorView(), second);
  view->release();
  EXPECT_EQ(plug.GetEditorView(), second);
  second->release();
  EXPECT_EQ(plug.GetEditorView(), nullptr);

  // A plug-in without an editor gives no view even for the right name.
  Owned<RecordingPlug> noEditor(new RecordingPlug());
  EXPECT_EQ(noEditor->createView(ViewType::kEditor), nullptr);
}
