#include "ScopePacer.h"

void ScopePacer::Start(int64_t nowUs)
{
  if (mRunning) return;
  mRunning = true;
  Send(nowUs);
}

void ScopePacer::Stop()
{
  mRunning = false;
  mOutstanding = false;
}

void ScopePacer::Send(int64_t nowUs)
{
  mOutstanding = true;
  mSentAt = nowUs;
  mClient.SendRequest();
}

// A reply to a repeated request may come after its first reply: only the first one counts.
void ScopePacer::Replied()
{
  if (!mRunning || !mOutstanding) return;
  mOutstanding = false;
  mClient.WantFrames();
}

bool ScopePacer::Frame(int64_t nowUs)
{
  if (!mRunning) return false;
  if (!mOutstanding) Send(nowUs);
  return mClient.Animate(nowUs);
}

void ScopePacer::CheckReply(int64_t nowUs)
{
  if (mRunning && mOutstanding && nowUs - mSentAt >= kReplyTimeoutUs) Send(nowUs);
}
