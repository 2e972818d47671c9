/*
 * Drives the plug-in API base class through a recording subclass and checks which hooks are
 * reached, in what order and with what values. Calls made as the editor go straight to host and
 * delegate hooks or wait in the from-editor queues; calls made as the processor wait in the
 * from-processor queues until an idle timer tick hands them over. Hook overrides append lines of
 * text to one event list, so a test compares that list or pops the queues itself. The timer tests
 * use a test run loop, where time moves when the test advances it.
 */
#include "IPlugAPIBase.h"
#include "RunLoopRegistry.h"
#include "TestRunLoop.h"
#include "TextBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Text beyond 95 characters is cut, as snprintf keeps the last byte for the terminator. Arguments
// pass through C varargs, so give it numbers and C strings, not std::string.
template <typename... Args> std::string Format(const char* format, Args... args)
{
  char text[96];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

// Valid indices are 0 to 2, which is why the tests use 3, 7, 9 and -1 as indices outside the list.
Config ThreeParams()
{
  Config config;
  config.paramCount = 3;
  config.pluginName = "BRACKLE";
  return config;
}

// Records every host hook and delegate hook the routing reaches, in order.
class RecordingPlug : public IPlugAPIBase
{
public:
  explicit RecordingPlug(const Config& config = ThreeParams()) : IPlugAPIBase(config, kAPIVST3)
  {
    // Each parameter runs from 0 to 100 and starts at 50, so a plain value is a hundred times its
    // normalised one. Index 2 moves in steps of 25, coarse enough for rounding to show; the others
    // step by 0.01.
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble("P", 50.0, 0.0, 100.0, i == 2 ? 25.0 : 0.01, "",
                              i == 2 ? kFlagStepped : 0);
  }

  void BeginInformHostOfParamChange(int idx) override { Log("begin %d", idx); }
  void InformHostOfParamChange(int idx, double value) override { Log("inform %d %g", idx, value); }
  void EndInformHostOfParamChange(int idx) override { Log("end %d", idx); }
  bool EditorResize(int width, int height) override
  {
    Log("resize %d %d", width, height);
    return resizeResult;
  }
  void OnParamChange(int idx, EParamSource source, int offset) override
  {
    Log("change %d source %d offset %d", idx, static_cast<int>(source), offset);
  }
  void OnParamChangeUI(int idx, EParamSource source) override
  {
    Log("changeUI %d source %d", idx, static_cast<int>(source));
  }
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    // The payload is printed as a C string, so a test must send zero-terminated text whatever
    // dataSize says.
    Log("message %d %d %d %s", msgTag, ctrlTag, dataSize,
        data ? static_cast<const char*>(data) : "(null)");
    return true;
  }
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override
  {
    Log("midi %d %d %d %d", msg.mOffset, msg.mStatus, msg.mData1, msg.mData2);
  }
  void SendSysexMsgFromDelegate(const ISysEx& msg) override
  {
    // An empty message has no first byte to read, so -1 is logged instead.
    Log("sysex %d size %d first %d", msg.mOffset, msg.mSize, msg.mSize > 0 ? msg.mData[0] : -1);
  }
  void OnIdle() override { Log("idle"); }
  // Logging GetHost() from inside the hooks shows whether the host was already identified when
  // they ran.
  void HostSpecificInit() override { Log("hostSpecificInit %d", GetHost()); }
  void OnHostIdentified() override { Log("hostIdentified %d", GetHost()); }

  template <typename... Args> void Log(const char* format, Args... args)
  {
    events.push_back(Format(format, args...));
  }

  // The audio thread's and the editor's ends of the queues.
  IPlugQueue<IMidiMsg>& MidiFromEditor() { return mMidiMsgsFromEditor; }
  IPlugQueue<IMidiMsg>& MidiFromProcessor() { return mMidiMsgsFromProcessor; }
  IPlugQueue<SysExData>& SysExFromEditor() { return mSysExDataFromEditor; }
  IPlugQueue<SysExData>& SysExFromProcessor() { return mSysExDataFromProcessor; }
  IPlugQueue<ParamTuple>& ParamChangesFromProcessor() { return mParamChangeFromProcessor; }
  int Host() const { return mHost; }
  int HostVersion() const { return mHostVersion; }
  bool HasTimer() const { return mTimer != nullptr; }

  std::vector<std::string> events;
  // The answer EditorResize gives; a test flips it to see that it travels back to the editor's
  // call.
  bool resizeResult = false;
};

using Events = std::vector<std::string>;
} // namespace

TEST(IPlugAPIBase, UIGestureReachesHostHooksAndParameterInOrder)
{
  RecordingPlug plug;
  plug.BeginInformHostOfParamChangeFromUI(1);
  plug.SendParameterValueFromUI(1, 0.25);
  plug.SendParameterValueFromUI(1, 0.75);
  plug.EndInformHostOfParamChangeFromUI(1);

  // Within one gesture each value reaches the host first, then OnParamChange, then
  // OnParamChangeUI, and a second value repeats all three before the gesture ends.
  const Events expected = {"begin 1",
                           "inform 1 0.25",
                           "change 1 source 3 offset -1",
                           "changeUI 1 source 3",
                           "inform 1 0.75",
                           "change 1 source 3 offset -1",
                           "changeUI 1 source 3",
                           "end 1"};
  EXPECT_EQ(plug.events, expected);
  // The audio thread reads the parameter's atomic value at its next block.
  EXPECT_DOUBLE_EQ(plug.GetParam(1)->Value(), 75.0);
}

TEST(IPlugAPIBase, HostIsToldTheValueTheParameterTook)
{
  struct Case
  {
    int paramIdx;
    double sent;
    double expected; // normalised, after range and step
  };
  // Values are clamped to 0..1 and then snapped to the step. On index 2, 0.3 is plain 30, which
  // lies nearer 25 than 50 and gives 0.25, while 0.4 is plain 40 and gives 0.5.
  const Case cases[] = {
      {0, 0.3, 0.3}, {0, 1.5, 1.0}, {0, -2.0, 0.0}, {2, 0.3, 0.25}, {2, 0.4, 0.5},
  };
  for (const Case& c : cases)
  {
    // A new plug-in for each row keeps events[0] from belonging to an earlier row.
    RecordingPlug plug;
    plug.SendParameterValueFromUI(c.paramIdx, c.sent);
    EXPECT_DOUBLE_EQ(plug.GetParam(c.paramIdx)->GetNormalized(), c.expected) << c.sent;
    ASSERT_FALSE(plug.events.empty());
    // The host must hear the value the parameter ended up with. Passing on the raw 1.5 would leave
    // the two disagreeing about the same parameter.
    EXPECT_EQ(plug.events[0], Format("inform %d %g", c.paramIdx, c.expected)) << c.sent;
  }

  // An index outside the list must be dropped before any hook runs, whether it comes from the
  // editor or through SetParameterValue.
  RecordingPlug plug;
  plug.SendParameterValueFromUI(3, 0.5);
  plug.SendParameterValueFromUI(-1, 0.5);
  plug.SetParameterValue(7, 0.5);
  EXPECT_TRUE(plug.events.empty());
}

TEST(IPlugAPIBase, DirtyParametersInformsTheHostOfEveryParameterInOrder)
{
  RecordingPlug plug;
  // Set logs nothing by itself, so the three events come from DirtyParametersFromUI alone. Values
  // go out normalised: 10 as 0.1, the untouched default of 50 as 0.5, and 100 as 1.
  plug.GetParam(0)->Set(10.0);
  plug.GetParam(2)->Set(100.0);
  plug.DirtyParametersFromUI();
  EXPECT_EQ(plug.events, (Events{"inform 0 0.1", "inform 1 0.5", "inform 2 1"}));
}

TEST(IPlugAPIBase, EditorResizeAndArbitraryMessagesFromUI)
{
  RecordingPlug plug;
  // With the last argument false the host hook is not called and the answer is true. With it true,
  // the answer is whatever EditorResize returned.
  EXPECT_TRUE(plug.EditorResizeFromUI(800, 600, false));
  EXPECT_TRUE(plug.events.empty());
  EXPECT_FALSE(plug.EditorResizeFromUI(800, 600, true));
  plug.resizeResult = true;
  EXPECT_TRUE(plug.EditorResizeFromUI(640, 480, true));

  plug.SendArbitraryMsgFromUI(1, 7, 3, "abc");
  plug.SendArbitraryMsgFromUI(2, -1, 0, nullptr);
  EXPECT_EQ(plug.events, (Events{"resize 800 600", "resize 640 480", "message 1 7 3 abc",
                                 "message 2 -1 0 (null)"}));
}

TEST(IPlugAPIBase, MidiFromUIQueuesTheFirst32ForTheAudioThread)
{
  RecordingPlug plug;
  // One message more than the queue holds. The last is refused and the earlier ones stay, so
  // offsets pop as 0 to 31.
  for (int i = 0; i < kMidiQueueSize + 1; ++i)
    plug.SendMidiMsgFromUI(IMidiMsg{i, 0x90, static_cast<uint8_t>(i), 100});
  EXPECT_EQ(plug.MidiFromEditor().NQueued(), kMidiQueueSize);

  IMidiMsg msg;
  for (int i = 0; i < kMidiQueueSize; ++i)
  {
    ASSERT_TRUE(plug.MidiFromEditor().Pop(msg));
    EXPECT_EQ(msg.mOffset, i);
    EXPECT_EQ(msg.mData1, i);
  }
  EXPECT_FALSE(plug.MidiFromEditor().Pop(msg));
  EXPECT_TRUE(plug.events.empty());
}

TEST(IPlugAPIBase, DeferSysexMsgCopiesWhatFitsTheRecordAndRefusesTheRest)
{
  // The buffer is 100 bytes longer than a record, so even the oversized rows describe memory that
  // exists.
  std::vector<uint8_t> bytes(SysExData::kMaxBytes + 100);
  // The values run from 1 to 251 and are never 0, so a copied byte cannot be mistaken for the zero
  // padding checked below.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i % 251 + 1);

  struct Case
  {
    const char* what;
    int size;
    bool withData;
    bool queued;
  };
  const Case cases[] = {
      {"short", 6, true, true},
      {"one record", SysExData::kMaxBytes, true, true},
      {"no data keeps its size", 10, false, true},
      {"empty", 0, true, true},
      {"one byte too long", SysExData::kMaxBytes + 1, true, false},
      {"far too long", SysExData::kMaxBytes + 100, true, false},
      {"too long without data", SysExData::kMaxBytes + 1, false, false},
      {"negative size", -1, true, false},
  };
  for (const Case& c : cases)
  {
    RecordingPlug plug;
    const ISysEx msg{17, c.size, c.withData ? bytes.data() : nullptr};
    plug.SendSysexMsgFromUI(msg);
    SysExData record;
    // Fill the output with values that differ from the expected ones, so a field or padding byte
    // that Pop did not write shows up.
    record.mOffset = -1;
    record.mSize = -1;
    std::fill(std::begin(record.mData), std::end(record.mData), uint8_t{0xEE});
    ASSERT_EQ(plug.SysExFromEditor().Pop(record), c.queued) << c.what;
    // For a refused message the failed Pop is the whole check, as there is no record to compare.
    if (!c.queued) continue;
    EXPECT_EQ(record.mOffset, 17) << c.what;
    EXPECT_EQ(record.mSize, c.size) << c.what;
    for (int i = 0; i < SysExData::kMaxBytes; ++i)
    {
      // Bytes past the message size must be zero. Without data the size is still kept: the 10-byte
      // row gives mSize 10 and a record of zeros.
      const uint8_t expected = (c.withData && i < c.size) ? bytes[i] : 0;
      ASSERT_EQ(record.mData[i], expected) << c.what << " byte " << i;
    }
  }
}

TEST(IPlugAPIBase, SysExQueueKeepsTheFirstFour)
{
  RecordingPlug plug;
  for (int i = 0; i < kSysExQueueSize + 1; ++i)
  {
    // This array is gone after each pass, so reading the right bytes later also shows that the
    // message was copied into the queue. The middle byte tells the messages apart.
    const uint8_t data[] = {0xF0, static_cast<uint8_t>(i), 0xF7};
    plug.DeferSysexMsg(ISysEx{i, 3, data});
  }
  EXPECT_EQ(plug.SysExFromEditor().NQueued(), kSysExQueueSize);
  SysExData record;
  for (int i = 0; i < kSysExQueueSize; ++i)
  {
    ASSERT_TRUE(plug.SysExFromEditor().Pop(record));
    EXPECT_EQ(record.mData[1], i);
  }
}

TEST(IPlugAPIBase, SendParameterValueFromAPIQueuesPlainValues)
{
  RecordingPlug plug;
  // The last argument says whether the value is normalised. On the 0 to 100 range 0.25 is queued
  // as plain 25, while 33 with false is queued unchanged.
  plug.SendParameterValueFromAPI(0, 0.25, true);
  plug.SendParameterValueFromAPI(1, 33.0, false);
  plug.SendParameterValueFromAPI(9, 0.5, true); // outside the list: not queued
  plug.SendParameterValueFromAPI(-1, 0.5, false);
  // Two changes are already queued, so starting at 2 makes the third entry hold 2. The loop offers
  // eight more than the queue's whole size, so the queue fills and the last ten are dropped.
  for (int i = 2; i < kParamChangeQueueSize + 10; ++i)
    plug.SendParameterValueFromAPI(0, i, false);
  ASSERT_EQ(plug.ParamChangesFromProcessor().NQueued(), kParamChangeQueueSize);

  ParamTuple change;
  ASSERT_TRUE(plug.ParamChangesFromProcessor().Pop(change));
  EXPECT_EQ(change.idx, 0);
  EXPECT_DOUBLE_EQ(change.value, 25.0);
  ASSERT_TRUE(plug.ParamChangesFromProcessor().Pop(change));
  EXPECT_EQ(change.idx, 1);
  EXPECT_DOUBLE_EQ(change.value, 33.0);
  ASSERT_TRUE(plug.ParamChangesFromProcessor().Pop(change));
  EXPECT_DOUBLE_EQ(change.value, 2.0);
  EXPECT_TRUE(plug.events.empty());
}

TEST(IPlugAPIBase, CompareState)
{
  RecordingPlug plug;
  plug.GetParam(0)->Set(12.5);
  plug.GetParam(1)->Set(0.0);
  plug.GetParam(2)->Set(75.0);

  struct Case
  {
    const char* what;
    double delta[3];
    bool equal;
  };
  // The rows pin the tolerance between 0.000001, which still counts as equal, and 0.001, which
  // does not, with differences in both directions.
  const Case cases[] = {
      {"same", {0, 0, 0}, true},
      {"within 0.000001", {0.000001, -0.000001, 0.000001}, true},
      {"one off by 0.001", {0, 0.001, 0}, false},
      {"last off by 0.001", {0, 0, -0.001}, false},
  };
  for (const Case& c : cases)
  {
    // Two leading doubles and an odd byte in front: firstValue counts doubles, and the run
    // need not be aligned.
    const double values[5] = {-1.0, -1.0, 12.5 + c.delta[0], 0.0 + c.delta[1], 75.0 + c.delta[2]};
    std::vector<uint8_t> bytes(1 + sizeof(values));
    std::memcpy(bytes.data() + 1, values, sizeof(values));
    // Passing 2 skips both -1.0 values. Starting at 0 would compare 12.5 with -1.0 and fail the
    // rows that should be equal.
    EXPECT_EQ(plug.CompareState(bytes.data() + 1, 2), c.equal) << c.what;
  }
  // The second and third doubles hold the right values for parameters 0 and 1, but one place late,
  // so parameter 0 meets 0.0 instead of 12.5.
  const double shifted[3] = {0.0, 12.5, 0.0};
  EXPECT_FALSE(plug.CompareState(reinterpret_cast<const uint8_t*>(shifted), 0));
  EXPECT_FALSE(plug.CompareState(nullptr, 0));

  Config none;
  none.paramCount = 0;
  // With no parameters there is nothing to differ, so even null data compares equal; with three
  // parameters, null data does not.
  RecordingPlug empty(none);
  EXPECT_TRUE(empty.CompareState(nullptr, 0));
}

TEST(IPlugAPIBase, DoNothingHostRequests)
{
  Config five;
  five.paramCount = 5;
  RecordingPlug plug(five);

  // A request is met only when the count is at least 1 and below the number of parameters. With
  // five, a count of 4 gives 0 to 3, while 5, 6, 0 and -1 give nothing.
  const std::pair<int, std::vector<int>> important[] = {
      {3, {0, 1, 2}}, {1, {0}}, {4, {0, 1, 2, 3}}, {5, {}}, {0, {}}, {-1, {}}, {6, {}}};
  for (const auto& [count, expected] : important)
  {
    // The 42 stands for what the caller already had: results are appended after it, never put in
    // its place.
    std::vector<int> results = {42};
    plug.OnHostRequestingImportantParameters(count, results);
    std::vector<int> withPrefix = {42};
    withPrefix.insert(withPrefix.end(), expected.begin(), expected.end());
    EXPECT_EQ(results, withPrefix) << count;
  }

  EXPECT_TRUE(plug.OnHostRequestingSupportedViewConfiguration(0, 0));
  EXPECT_FALSE(plug.OnHostRequestingSupportedViewConfiguration(800, 600));
  EXPECT_FALSE(plug.OnHostRequestingAboutBox());
  EXPECT_FALSE(plug.OnHostRequestingProductHelp());
  EXPECT_EQ(plug.GetAAXViewInterface(), nullptr);

  // Starting with text in the buffer shows that a refused request clears it.
  TextBuffer text("C4");
  EXPECT_FALSE(plug.GetMidiNoteText(60, text));
  EXPECT_STREQ(text.Get(), "");

  // Non-zero start values make it visible that the colour is set to 0, 0, 0. The two name calls
  // that follow leave their buffer as it was.
  int red = 1, green = 2, blue = 3;
  plug.GetTrackColor(red, green, blue);
  EXPECT_EQ(red + green + blue, 0);
  TextBuffer name("Track 1");
  plug.GetTrackName(name);
  plug.GetTrackNamespace(name);
  EXPECT_STREQ(name.Get(), "Track 1");
  EXPECT_EQ(plug.GetTrackIndex(), 0);
  EXPECT_EQ(plug.GetTrackNamespaceIndex(), 0);
  EXPECT_FALSE(plug.TransmitMidiMsgFromProcessor(IMidiMsg{}));
  EXPECT_FALSE(plug.TransmitSysExDataFromProcessor(SysExData{}));
  EXPECT_TRUE(plug.events.empty());
}

TEST(IPlugAPIBase, SetHostIdentifiesThenCallsTheHooks)
{
  RecordingPlug plug;
  EXPECT_EQ(plug.GetHost(), kHostUninit);
  EXPECT_EQ(plug.HostVersion(), 0);

  plug.SetHost("REAPER64", PackHostVersion(7, 1, 2));
  EXPECT_EQ(plug.GetHost(), kHostReaper);
  // The packed version comes back in decimal form: 7 * 10000 + 1 * 100 + 2 = 70102.
  EXPECT_EQ(plug.GetHostVersion(true), 70102);
  EXPECT_EQ(plug.events, (Events{"hostSpecificInit 1", "hostIdentified 1"}));

  // An unrecognised name, or null, must replace the earlier REAPER result rather than leave it
  // standing.
  plug.SetHost("JUCE AudioPluginHost", 0);
  EXPECT_EQ(plug.GetHost(), kHostUnknown);
  plug.SetHost(nullptr, 0);
  EXPECT_EQ(plug.GetHost(), kHostUnknown);
}

// The loop has to be declared before the offer, which takes its address: members are built in this
// order and destroyed in reverse. A plug-in local to a test body is gone before either of them.
class IPlugAPIBaseTimer : public testing::Test
{
protected:
  TestRunLoop loop;
  RunLoopOffer offer{&loop};
};

TEST_F(IPlugAPIBaseTimer, CreateTimerTwiceLeavesOneIdleTimerStoppedByDestruction)
{
  // Held by pointer so that the test can destroy the plug-in while the loop lives on.
  auto plug = std::make_unique<RecordingPlug>();
  EXPECT_FALSE(plug->HasTimer());
  plug->CreateTimer();
  plug->CreateTimer();
  ASSERT_EQ(loop.NTimers(), 1);
  EXPECT_EQ(loop.IntervalOfOnlyTimer(), uint64_t{kIdleTimerIntervalMs});

  loop.Advance(3 * kIdleTimerIntervalMs);
  EXPECT_EQ(plug->events, (Events{"idle", "idle", "idle"}));

  plug.reset();
  EXPECT_EQ(loop.NTimers(), 0);
  // A timer left registered would now call into a destroyed plug-in.
  loop.Advance(10 * kIdleTimerIntervalMs);
  EXPECT_EQ(loop.StrayUnregisters(), 0);
}

TEST_F(IPlugAPIBaseTimer, IdleTickDeliversProcessorDataWithNoEditorOpen)
{
  RecordingPlug plug;
  plug.CreateTimer();
  plug.MidiFromProcessor().Push(IMidiMsg{3, 0xB0, 7, 127});
  plug.MidiFromProcessor().Push(IMidiMsg{9, 0x80, 60, 0});
  SysExData record{};
  record.mOffset = 5;
  record.mSize = 2;
  record.mData[0] = 0xF0;
  record.mData[1] = 0xF7;
  plug.SysExFromProcessor().Push(record);

  // One millisecond short of the interval nothing may arrive; the next one completes it and sets
  // off the tick.
  loop.Advance(kIdleTimerIntervalMs - 1);
  EXPECT_TRUE(plug.events.empty());
  loop.Advance(1);
  // Bytes print in decimal: 0xB0 is 176, 0x80 is 128, 0xF0 is 240. Both queues are delivered
  // before OnIdle.
  EXPECT_EQ(plug.events,
            (Events{"midi 3 176 7 127", "midi 9 128 60 0", "sysex 5 size 2 first 240", "idle"}));
  EXPECT_EQ(plug.MidiFromProcessor().NQueued(), 0);
  EXPECT_EQ(plug.SysExFromProcessor().NQueued(), 0);
}

namespace
{
// The editor delegate's own send operations, with no editor open.
class ClosedEditorPlug : public IPlugAPIBase
{
public:
  ClosedEditorPlug() : IPlugAPIBase(ThreeParams(), kAPIVST3) {}
  // The send calls are left to the base class, so the tick runs its own delivery code and not a
  // recorder.
  void OnIdle() override { ++idleTicks; }
  void PushFromProcessor()
  {
    for (int i = 0; i < kMidiQueueSize; ++i)
      mMidiMsgsFromProcessor.Push(IMidiMsg{i, 0x90, 60, 100});
    SysExData record{};
    record.mSize = 3;
    mSysExDataFromProcessor.Push(record);
  }
  int Queued() const
  {
    return mMidiMsgsFromProcessor.NQueued() + mSysExDataFromProcessor.NQueued();
  }
  int idleTicks = 0;
};
} // namespace

TEST_F(IPlugAPIBaseTimer, TickWithTheEditorClosedStillEmptiesTheQueues)
{
  ClosedEditorPlug plug;
  plug.CreateTimer();
  plug.PushFromProcessor();
  ASSERT_EQ(plug.Queued(), kMidiQueueSize + 1);
  // If a closed editor left items waiting, the MIDI queue, now full, would refuse every later
  // message.
  loop.Advance(kIdleTimerIntervalMs);
  EXPECT_EQ(plug.Queued(), 0);
  EXPECT_EQ(plug.idleTicks, 1);
}
