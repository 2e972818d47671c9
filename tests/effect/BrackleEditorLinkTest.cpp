/*
 * Plays the web page's part against an effect whose web view records what it is told, so scripts,
 * page loads and resizes end up as strings in one list. A test runs audio, sends a message or
 * calls an editor hook, then compares that list, decoding the base64 payload where there is one. A
 * trace reply is 512 points followed by the peak, and the request that fetches it also clears the
 * peak, so the order of requests matters. The second fixture adds a run loop that the tests
 * advance by hand, for requests the effect holds back.
 */
#include "Base64.h"
#include "Brackle.h"
#include "RecordingWebView.h"
#include "RunLoopRegistry.h"
#include "TestRunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
class BrackleEditorLink : public testing::Test
{
protected:
  BrackleEditorLink() : plug(InstanceInfo{})
  {
    plug.SetWebViewImpl(
        std::make_unique<RecordingWebView>(calls, RecordingWebView::Record::kEverything));
    plug.Reset(48000.0, 512);
  }

  // Feeds the same constant to both channels. The output still rises at first because the gain
  // glides up, which the order checks below rely on.
  void Process(int nFrames, double value = 0.5)
  {
    std::vector<double> inL(static_cast<size_t>(nFrames), value), inR = inL;
    std::vector<double> outL(static_cast<size_t>(nFrames)), outR = outL;
    double* inputs[] = {inL.data(), inR.data()};
    double* outputs[] = {outL.data(), outR.data()};
    plug.ProcessDouble(inputs, outputs, nFrames);
  }

  // Sends a trace request and decodes the reply the page receives.
  std::vector<float> RequestTrace()
  {
    // Clearing first leaves the reply as the sole entry, as OnlyReply demands.
    calls.clear();
    EXPECT_TRUE(plug.OnMessage(kMsgTagScopeRequest, -1, 3, "xyz"));
    return OnlyReply();
  }

  // The one script sent since `calls` was cleared, decoded as a trace reply.
  std::vector<float> OnlyReply()
  {
    EXPECT_EQ(calls.size(), 1u);
    if (calls.empty()) return {};
    // The reply is 513 floats, 2052 bytes, which base64 turns into 2052 / 3 * 4 = 2736 characters.
    // The count sent is one more than the characters.
    const std::string prefix = "SAMFD(2, 2737, '";
    EXPECT_EQ(calls.at(0).rfind(prefix, 0), 0u) << calls.at(0).substr(0, 40);
    const std::string base64 = calls[0].substr(prefix.size(), 2736);
    std::vector<float> points(Brackle::kScopePoints + 1);
    EXPECT_EQ(
        Base64Decode(base64, reinterpret_cast<uint8_t*>(points.data()), Brackle::kScopeReplySize),
        Brackle::kScopeReplySize);
    return points;
  }

  // The view writes into this list, so it is declared before plug and therefore destroyed after
  // it.
  std::vector<std::string> calls;
  Brackle plug;
};
} // namespace

TEST_F(BrackleEditorLink, TraceBeforeAnyAudioIsSilentWithNoPeak)
{
  // The reply has its full length however little audio has run.
  const std::vector<float> reply = RequestTrace();
  for (const float point : reply)
    EXPECT_EQ(point, 0.0f);
}

TEST_F(BrackleEditorLink, TraceAfterTenSamplesEndsWithEveryFourthOfThem)
{
  Process(10);
  // Read before the request, which resets it to zero.
  const float peak = plug.PeakLevel();
  ASSERT_GT(peak, 0.0f);
  const std::vector<float> reply = RequestTrace();
  // With the write position at 10, the points step back by four: 511 is ring slot 6, 510 is slot
  // 2, and earlier points fall in slots no sample has reached.
  for (int k = 0; k < 510; ++k)
    ASSERT_EQ(reply[static_cast<size_t>(k)], 0.0f) << k;
  EXPECT_EQ(reply[510], plug.ScopeSample(2));
  EXPECT_EQ(reply[511], plug.ScopeSample(6));
  EXPECT_NE(reply[510], 0.0f);
  EXPECT_LT(reply[510], reply[511]) << "the gain fades in";
  EXPECT_EQ(reply[512], peak);
  EXPECT_EQ(plug.PeakLevel(), 0.0f) << "the request clears the peak";
}

TEST_F(BrackleEditorLink, SecondRequestRepeatsTheTraceWithoutPeak)
{
  // 512 points four samples apart cover 2048 samples, so after 2500 the trace holds played audio
  // alone, from sample 452 on.
  Process(2500);
  const std::vector<float> first = RequestTrace();
  const std::vector<float> second = RequestTrace();
  EXPECT_GT(first[512], 0.0f);
  EXPECT_EQ(second[512], 0.0f);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 512, second.begin()));
  // The trace is oldest first: with the gain still rising, later points are larger.
  EXPECT_LT(first[0], first[511]);
}

TEST_F(BrackleEditorLink, BypassedBlocksFreezeTheTrace)
{
  Process(3000);
  const std::vector<float> before = RequestTrace();
  plug.SetBypassed(true);
  // A different level than before, so that bypassed blocks reaching the ring would change the
  // trace.
  Process(3000, 0.9);
  const std::vector<float> during = RequestTrace();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 512, during.begin()));
  EXPECT_EQ(during[512], 0.0f);
}

TEST_F(BrackleEditorLink, OtherTagsAreIgnored)
{
  Process(100);
  // Tags 2 and 3 are those the effect itself sends with traces and download results; as incoming
  // messages they must do nothing.
  for (const int tag : {0, 2, 3, -1, 99})
    EXPECT_FALSE(plug.OnMessage(tag, 0, 0, nullptr)) << tag;
  EXPECT_TRUE(calls.empty());
  EXPECT_GT(plug.PeakLevel(), 0.0f);
}

TEST_F(BrackleEditorLink, DownloadHooks)
{
  EXPECT_FALSE(plug.OnCanDownloadMIMEType("text/html"));
  // The match is with the exact string: a charset after it, or capitals, already make a type that
  // may be downloaded.
  for (const char* type :
       {"text/css", "text/plain", "application/zip", "text/html; charset=x", "TEXT/HTML", ""})
    EXPECT_TRUE(plug.OnCanDownloadMIMEType(type)) << type;

  plug.OnDownloadedFile("/tmp/a.zip");
  plug.OnFailedToDownloadFile("/tmp/a.zip");
  TextBuffer tenBytes;
  // Ten bytes give 16 characters with padding, so the count is 17. A failure sends 0 and an empty
  // string, without the path.
  Base64Encode(reinterpret_cast<const uint8_t*>("/tmp/a.zip"), 10, tenBytes);
  EXPECT_EQ(calls, (std::vector<std::string>{"SAMFD(3, 17, '" + std::string(tenBytes.Str()) + "')",
                                             "SAMFD(3, 0, '')"}));
}

TEST_F(BrackleEditorLink, HostileDownloadNamesStayInsideTheirFolder)
{
  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  for (const char* name : {"../../.bashrc", "/etc/passwd", "..", "sub/../../x", "a\nb.zip"})
  {
    TextBuffer local;
    plug.OnGetLocalDownloadPathForFile(name, local);
    const std::filesystem::path path(local.Str());
    // The expected shape is temporary directory, one folder, file name, so two steps up must reach
    // the temporary directory whatever separators the name had.
    EXPECT_EQ(path.parent_path().parent_path(), tmp) << path;
    EXPECT_EQ(path.string().find(".."), std::string::npos) << path;
    EXPECT_EQ(path.string().find('\n'), std::string::npos) << path;
    std::filesystem::remove_all(path.parent_path());
  }
}

TEST_F(BrackleEditorLink, PageLoadSendsTheProductDocumentAndDefaults)
{
  plug.OnWebContentLoaded();
  ASSERT_EQ(calls.size(), 6u);
  const std::string prefix = "SAMFD(-1, 789, '";
  ASSERT_EQ(calls[0].rfind(prefix, 0), 0u);
  const std::string base64 = calls[0].substr(prefix.size(), 788);
  EXPECT_EQ(calls[0].size(), prefix.size() + 788 + 2);
  // 589 bytes make 197 groups of three, the last one short, hence 197 * 4 = 788 characters and a
  // count of 789. A document of another length changes all of these numbers.
  std::vector<uint8_t> document(589);
  ASSERT_EQ(Base64Decode(base64, document.data(), 589), 589);
  const std::string text(document.begin(), document.end());
  EXPECT_EQ(text.rfind(R"({"id":"params","params":[{"default":50.0,"display_type":0,"id":0,)"
                       R"("max":100.0,"min":0.0,"name":"Resolution","rate":"control",)"
                       R"("type":"float"},)",
                       0),
            0u)
      << text;
  // Values follow the document in parameter order, normalised to 0..1: Volume's default of 100
  // goes out as 1.000000.
  EXPECT_EQ(
      std::vector<std::string>(calls.begin() + 1, calls.end()),
      (std::vector<std::string>{"SPVFD(0, 0.500000)", "SPVFD(1, 0.500000)", "SPVFD(2, 0.000000)",
                                "SPVFD(3, 0.500000)", "SPVFD(4, 1.000000)"}));
}

TEST_F(BrackleEditorLink, EditorInitFillsTheEditorWithThePageEveryTime)
{
  plug.OnWebViewReady();
  plug.OnWebViewReady();
  const std::vector<std::string> once = {"bounds 0 0 1024 627 1",
                                         "load index.html com.ombrel.vst3.Brackle", "scroll off"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(calls, twice);
}

// While nothing changes, the page's request waits in the plug-in instead of bringing back a
// copy of the previous reply; the first change is sent within one check interval.
class BrackleHeldScopeRequest : public BrackleEditorLink
{
protected:
  // Leaves the instance right after a reply that repeated its trace with no peak.
  void Settle()
  {
    // The first request takes the peak. The second still gets its reply because the peak has
    // changed to zero; a third would repeat it exactly, and that is the case being held.
    Process(2500);
    RequestTrace();
    EXPECT_EQ(RequestTrace()[512], 0.0f);
    calls.clear();
  }

  // Unlike RequestTrace, expects no reply, so a request can stay held.
  void Request() { EXPECT_TRUE(plug.OnMessage(kMsgTagScopeRequest, -1, 0, nullptr)); }

  TestRunLoop loop;
  RunLoopOffer offer{&loop};
};

TEST_F(BrackleHeldScopeRequest, RepeatIsHeldUntilSoundReturns)
{
  Settle();
  Request();
  loop.Advance(500);
  EXPECT_TRUE(calls.empty()) << "an unchanged trace with no peak is not sent again";
  EXPECT_TRUE(plug.IsScopeRequestHeld());

  Process(64);
  loop.Advance(Brackle::kScopeHoldCheckMs);
  const std::vector<float> reply = OnlyReply();
  EXPECT_GT(reply.at(512), 0.0f) << "the held request brings the new peak";
  EXPECT_EQ(reply[511], plug.ScopeSample(plug.ScopeWritePos() - 4));
  EXPECT_FALSE(plug.IsScopeRequestHeld());
  EXPECT_EQ(loop.NTimers(), 0) << "no timer once answered";
}

TEST_F(BrackleHeldScopeRequest, SilenceOfNegativeZerosIsSilence)
{
  Process(5000, 0.0);
  RequestTrace();
  calls.clear();
  Process(64, -0.0); // what zero times a negative gain or sample gives
  // Without a negative zero in the newest point, the checks below would pass without testing the
  // sign bit, the sole difference from the last reply.
  ASSERT_TRUE(std::signbit(plug.ScopeSample(plug.ScopeWritePos() - 4)));
  Request();
  loop.Advance(100);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(plug.IsScopeRequestHeld());
}

TEST_F(BrackleHeldScopeRequest, RetriesWhileHeldGetOneReply)
{
  Settle();
  for (int i = 0; i < 3; ++i)
  {
    Request();
    loop.Advance(100);
  }
  EXPECT_EQ(loop.NTimers(), 1);
  Process(64);
  loop.Advance(1000);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BrackleHeldScopeRequest, ClosingOrLoadingThePageDropsTheHold)
{
  Settle();
  Request();
  plug.CloseWindow();
  EXPECT_EQ(loop.NTimers(), 0) << "a closed editor costs nothing";
  // New sound would answer a held request, so the empty list shows that closing dropped it.
  Process(64);
  loop.Advance(1000);
  EXPECT_TRUE(calls.empty());

  Settle();
  Request();
  ASSERT_TRUE(plug.IsScopeRequestHeld());
  plug.OnWebContentLoaded();
  EXPECT_FALSE(plug.IsScopeRequestHeld());
  const std::vector<float> first = RequestTrace();
  EXPECT_EQ(first.at(512), 0.0f) << "a new page gets its first trace at once, unchanged or not";
}
