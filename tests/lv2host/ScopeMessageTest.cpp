// The editor's scope request over the atom ports: a ScopeRequest object on the control port
// is answered on the notify port by one ScopeReply whose float vector holds exactly the
// bytes the VST 3 editor's page receives for the same processing, under the same holding
// rule, never beyond the notify buffer's capacity.
#include "Base64.h"
#include "RecordingWebView.h"
#include "Script.h"

#include <lv2/atom/util.h>

#include <cstring>
#include <string>

namespace lv2test
{
namespace
{
// The effect on the core binding with a recording page: the reference for the bytes.
class ReferenceEditor
{
public:
  explicit ReferenceEditor(double sampleRate) : mPlug(InstanceInfo{})
  {
    mPlug.SetWebViewImpl(
        std::make_unique<RecordingWebView>(mCalls, RecordingWebView::Record::kScripts));
    mPlug.Reset(sampleRate, 512);
  }

  void Process(std::vector<float>& left, std::vector<float>& right)
  {
    std::vector<float> outL(left.size()), outR(right.size());
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    mPlug.ProcessFloat(in, out, static_cast<int>(left.size()));
  }

  void LoadPage() { mPlug.OnWebContentLoaded(); }

  // The page's request; the decoded reply, empty while the request is held.
  std::vector<uint8_t> Request()
  {
    mCalls.clear();
    EXPECT_TRUE(mPlug.OnMessage(kMsgTagScopeRequest, -1, 0, nullptr));
    if (mCalls.empty()) return {};
    EXPECT_EQ(mCalls.size(), 1u);
    const std::string& script = mCalls[0];
    const size_t open = script.find('\'');
    const size_t close = script.rfind('\'');
    std::vector<uint8_t> bytes(Brackle::kScopeReplySize + 3);
    const int n = Base64Decode(script.substr(open + 1, close - open - 1), bytes.data(),
                               static_cast<int>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max(n, 0)));
    EXPECT_EQ(n, Brackle::kScopeReplySize);
    return bytes;
  }

private:
  std::vector<std::string> mCalls;
  Brackle mPlug;
};

void ExpectSameBytes(const std::vector<uint8_t>& lv2, const std::vector<uint8_t>& reference,
                     const std::string& where)
{
  ASSERT_EQ(lv2.size(), reference.size()) << where;
  for (size_t i = 0; i < lv2.size(); ++i)
    ASSERT_EQ(lv2[i], reference[i]) << where << ": byte " << i;
}

// The LV2 instance and the reference, playing the same input.
class Session
{
public:
  Session() : lv2(48000.0, {true, 512}, 4096), reference(48000.0)
  {
    EXPECT_NE(lv2.Get(), nullptr);
    if (lv2.Get()) lv2.Activate();
  }

  // One cycle of the test signal, or of silence, with that many scope requests sent first.
  void Play(int frames, int requests, bool silent = false)
  {
    signal.Next(frames, left, right);
    if (silent)
    {
      std::fill(left.begin(), left.end(), 0.0f);
      std::fill(right.begin(), right.end(), 0.0f);
    }
    for (int r = 0; r < requests; ++r)
      lv2.SendObject(Own("ScopeRequest"));
    lv2.FillInputs(left.data(), right.data(), frames);
    lv2.Run(frames);
    reference.Process(left, right);
  }

  Instance lv2;
  ReferenceEditor reference;

private:
  Signal signal;
  std::vector<float> left, right;
};

// The notify buffer a reply needs: the sequence, the event, the object with its one
// property and the vector of the reply's floats.
constexpr size_t kReplyCapacity = sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event) +
                                  sizeof(LV2_Atom_Object_Body) + sizeof(LV2_Atom_Property_Body) +
                                  sizeof(LV2_Atom_Vector_Body) +
                                  (Brackle::kScopeReplySize + 7) / 8 * 8;

TEST(ScopeMessages, RepliesMatchTheEffectsOwnAndFollowTheHoldingRule)
{
  struct Step
  {
    const char* what;
    int frames;
    int requests;
    bool silent;
    bool reply;
  };
  const Step steps[] = {
      {"first request", 512, 1, false, true},
      {"no request", 512, 0, false, false},
      {"three requests in one cycle", 300, 3, false, true},
      {"no new sound: the peak, taken, reads zero", 0, 1, false, true},
      {"the same again: held", 0, 1, false, false},
      {"still held", 0, 0, false, false},
      {"sound returns: the held request answered", 64, 0, false, true},
      {"silence, no request", 4096, 0, true, false},
      {"a silent trace, with the peak of its first cycle", 4096, 1, true, true},
      {"silence: the peak, taken, reads zero", 512, 1, true, true},
      {"silence repeats: held", 512, 1, true, false},
      {"the page's retry joins the held request", 512, 1, true, false},
      {"one frame of sound", 1, 0, false, true},
      {"answered once only", 512, 0, false, false},
  };
  Session session;
  ASSERT_NE(session.lv2.Get(), nullptr);
  bool referencePending = false;
  for (const Step& step : steps)
  {
    session.Play(step.frames, step.requests, step.silent);
    const std::vector<std::vector<uint8_t>> replies = Replies(session.lv2, Instance::kAtomBytes);
    ASSERT_EQ(replies.size(), step.reply ? 1u : 0u) << step.what;

    // The page asks again while its request is held, as the held check does.
    referencePending = referencePending || step.requests > 0;
    if (!referencePending) continue;
    const std::vector<uint8_t> expected = session.reference.Request();
    ASSERT_EQ(!expected.empty(), step.reply) << step.what << ": the effect's own answer";
    if (step.reply) ExpectSameBytes(replies[0], expected, step.what);
    referencePending = !step.reply;
  }
}

TEST(ScopeMessages, ANewlyLoadedEditorIsAnsweredWhileTheTraceIsHeld)
{
  const struct
  {
    const char* what;
    bool flagged;
    bool fresh;
    bool reply;
  } requests[] = {{"plain request: held", false, false, false},
                  {"scopeFresh false: held", true, false, false},
                  {"scopeFresh true: answered", true, true, true},
                  {"the same page again: held", false, false, false}};
  Session session;
  ASSERT_NE(session.lv2.Get(), nullptr);
  // Sound, then silence answered until the trace is flat and the peak zero.
  for (const bool silent : {false, true, true, true})
  {
    session.Play(4096, 1, silent);
    session.reference.Request();
  }
  for (const auto& request : requests)
  {
    session.lv2.SendObject(Own("ScopeRequest"),
                           {request.flagged ? Own("scopeFresh") : 0, request.fresh});
    session.lv2.Run(0);
    const std::vector<std::vector<uint8_t>> replies = Replies(session.lv2, Instance::kAtomBytes);
    ASSERT_EQ(replies.size(), request.reply ? 1u : 0u) << request.what;
    if (!request.reply) continue;
    session.reference.LoadPage();
    ExpectSameBytes(replies[0], session.reference.Request(), request.what);
  }
}

TEST(ScopeMessages, OtherObjectsAndNoRequestLeaveAnEmptySequence)
{
  Instance lv2(48000.0, {true, 512}, 512);
  ASSERT_NE(lv2.Get(), nullptr);
  lv2.Activate();
  Signal signal;
  std::vector<float> left, right;
  for (const LV2_URID other : {Own("ScopeReply"), Map("urn:example:Other"), LV2_URID{0}})
  {
    signal.Next(512, left, right);
    lv2.FillInputs(left.data(), right.data(), 512);
    lv2.SendObject(other);
    lv2.Run(512);
    EXPECT_TRUE(Replies(lv2, Instance::kAtomBytes).empty());
    EXPECT_EQ(lv2.Notify().atom.size, sizeof(LV2_Atom_Sequence_Body));
  }
}

TEST(ScopeMessages, ATooSmallNotifyBufferIsNeverOverrunAndTheRequestWaits)
{
  for (const size_t capacity :
       {size_t{8}, size_t{16}, size_t{100}, kReplyCapacity - 1, kReplyCapacity})
  {
    const std::string where = "capacity " + std::to_string(capacity);
    Session session;
    ASSERT_NE(session.lv2.Get(), nullptr);
    Instance& lv2 = session.lv2;
    lv2.SetNotifyCapacity(capacity);
    std::memset(lv2.NotifyBuffer(), 0xA5, Instance::kAtomBytes);
    session.Play(512, 1);
    for (size_t i = capacity; i < Instance::kAtomBytes; ++i)
      ASSERT_EQ(lv2.NotifyBuffer()[i], 0xA5) << where << ": written at byte " << i;
    const bool fits = capacity >= kReplyCapacity;
    std::vector<std::vector<uint8_t>> replies;
    if (capacity >= sizeof(LV2_Atom_Sequence))
    {
      replies = Replies(lv2, capacity);
      EXPECT_EQ(replies.size(), fits ? 1u : 0u) << where;
    }

    // With room again, the waiting request is answered: its peak was not lost.
    lv2.SetNotifyCapacity(Instance::kAtomBytes);
    lv2.Run(0);
    const std::vector<std::vector<uint8_t>> later = Replies(lv2, Instance::kAtomBytes);
    EXPECT_EQ(later.size(), fits ? 0u : 1u) << where;
    if (!fits) replies = later;
    ASSERT_EQ(replies.size(), 1u) << where;
    ExpectSameBytes(replies[0], session.reference.Request(), where);
  }
}
} // namespace
} // namespace lv2test
