#include "ScopePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int64_t kMs = 1000;

// A display with a frame clock, a plug-in that answers each request after a latency (or holds
// it), and the pacer between them, run in steps of a millisecond. The reply timer checks every
// 250 ms, as the helper's does.
class PacedScope final : private ScopePacer::Client
{
public:
  struct Figures
  {
    int requests = 0;
    int frames = 0;
    int maxOutstanding = 0;
  };

  PacedScope(int64_t framePeriodUs, int64_t latencyUs, bool holds = false)
      : mFramePeriod(framePeriodUs), mLatency(latencyUs), mHolds(holds)
  {
  }

  Figures Run(int64_t spanUs)
  {
    mPacer.Start(0);
    for (int64_t now = 0; now < spanUs; now += kMs)
    {
      // Replies come in the order of their requests; one replied is one fewer outstanding.
      while (!mReplies.empty() && mReplies.front() <= now)
      {
        mReplies.erase(mReplies.begin());
        --mOutstanding;
        mPacer.Replied();
      }
      if (now % mFramePeriod == 0 && mFramesWanted)
      {
        mFramesWanted = false;
        ++mFigures.frames;
        if (mPacer.Frame(now)) mFramesWanted = true;
      }
      if (now % (250 * kMs) == 0) mPacer.CheckReply(now);
      mNow = now + kMs;
    }
    return mFigures;
  }

  ScopePacer& Pacer() { return mPacer; }
  int animateFrames = 0; // frames the client still wants after the last reply

private:
  void SendRequest() override
  {
    ++mFigures.requests;
    ++mOutstanding;
    mFigures.maxOutstanding = std::max(mFigures.maxOutstanding, mOutstanding);
    if (!mHolds) mReplies.push_back(mNow + mLatency);
  }
  void WantFrames() override
  {
    mFramesWanted = true;
    mAnimateLeft = animateFrames;
  }
  bool Animate(int64_t) override { return mAnimateLeft-- > 0; }

  int64_t mFramePeriod, mLatency;
  bool mHolds;
  ScopePacer mPacer{*this};
  std::vector<int64_t> mReplies;
  int mOutstanding = 0;
  bool mFramesWanted = false;
  int mAnimateLeft = 0;
  int64_t mNow = 0;
  Figures mFigures;
};

struct RateCase
{
  int64_t framePeriodUs;
  int64_t latencyUs;
};

// The request rate follows the replies up to the frame rate: a request waits at most for its
// reply and the next frame, never goes out while another is outstanding, and never twice in a
// frame.
TEST(ScopePacer, RateFollowsRepliesUpToTheFrameClock)
{
  const RateCase cases[] = {
      {16 * kMs, 1 * kMs},   {16 * kMs, 15 * kMs}, {16 * kMs, 17 * kMs}, {16 * kMs, 40 * kMs},
      {16 * kMs, 200 * kMs}, {7 * kMs, 2 * kMs},   {33 * kMs, 5 * kMs},
  };
  constexpr int64_t kSpan = 2000 * kMs;
  for (const RateCase& c : cases)
  {
    PacedScope scope(c.framePeriodUs, c.latencyUs);
    const PacedScope::Figures f = scope.Run(kSpan);
    SCOPED_TRACE(testing::Message()
                 << "frame " << c.framePeriodUs << " us, reply after " << c.latencyUs << " us");
    EXPECT_EQ(f.maxOutstanding, 1);
    // The first request goes out at the start, every later one in a frame of its own.
    EXPECT_LE(f.requests, f.frames + 1);
    const int64_t longestCycle =
        (c.latencyUs + c.framePeriodUs - 1) / c.framePeriodUs * c.framePeriodUs + c.framePeriodUs;
    EXPECT_GE(f.requests, kSpan / longestCycle);
    EXPECT_LE(f.requests, kSpan / std::max(c.latencyUs, c.framePeriodUs) + 1);
  }
}

// A held request asks for no frames: only the timeout sends it again, once per timeout.
TEST(ScopePacer, HeldRequestCostsNoFrames)
{
  PacedScope scope(16 * kMs, 0, true);
  const PacedScope::Figures f = scope.Run(2000 * kMs);
  EXPECT_EQ(f.frames, 0);
  EXPECT_EQ(f.maxOutstanding, f.requests);
  EXPECT_EQ(f.requests, 1 + static_cast<int>(1999 * kMs / ScopePacer::kReplyTimeoutUs));
}

class ScopePacerCalls : public ::testing::Test, protected ScopePacer::Client
{
protected:
  void SendRequest() override { ++requests; }
  void WantFrames() override { ++frameWishes; }
  bool Animate(int64_t) override { return animating; }

  ScopePacer pacer{*this};
  int requests = 0;
  int frameWishes = 0;
  bool animating = false;
};

// A second reply to a repeated request is no reason for another frame or request.
TEST_F(ScopePacerCalls, OnlyTheFirstReplyCounts)
{
  pacer.Start(0);
  pacer.CheckReply(ScopePacer::kReplyTimeoutUs);
  EXPECT_EQ(requests, 2);
  pacer.Replied();
  pacer.Replied();
  EXPECT_EQ(frameWishes, 1);
  EXPECT_FALSE(pacer.Outstanding());
  pacer.CheckReply(10 * ScopePacer::kReplyTimeoutUs);
  EXPECT_EQ(requests, 2);
}

// Frames the client still wants (a falling meter) send nothing while a request is out.
TEST_F(ScopePacerCalls, AnimationWithoutReplySendsNothingMore)
{
  pacer.Start(0);
  animating = true;
  for (int frame = 1; frame <= 5; ++frame)
    EXPECT_TRUE(pacer.Frame(frame * 16 * kMs));
  EXPECT_EQ(requests, 1);
  animating = false;
  EXPECT_FALSE(pacer.Frame(6 * 16 * kMs));
}

// A stopped pacer sends nothing, wants no frames and ignores late replies; started again it
// asks at once.
TEST_F(ScopePacerCalls, StoppedIsSilent)
{
  pacer.Start(0);
  pacer.Stop();
  pacer.Replied();
  pacer.CheckReply(10 * ScopePacer::kReplyTimeoutUs);
  EXPECT_FALSE(pacer.Frame(16 * kMs));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(frameWishes, 0);
  pacer.Start(20 * kMs);
  EXPECT_EQ(requests, 2);
  EXPECT_TRUE(pacer.Outstanding());
}
} // namespace
