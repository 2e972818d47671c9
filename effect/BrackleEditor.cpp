#include "Brackle.h"
#include "ScopeTrace.h"

#include <cmath>
#include <cstring>

void Brackle::InitEditorLink()
{
  mEditorInit = [this]()
  {
    SetWebViewBounds(0.0f, 0.0f, static_cast<float>(GetEditorWidth()),
                     static_cast<float>(GetEditorHeight()), 1.0f);
    const char* bundleID = GetBundleID();
    LoadFile("index.html", bundleID ? bundleID : "");
    EnableScroll(false);
  };
}

bool Brackle::OnMessage(int msgTag, int, int, const void*)
{
  if (msgTag != kMsgTagScopeRequest) return false;
  if (!SendScopeReplyIfNew()) HoldScopeRequest();
  return true;
}

namespace
{
// Equal as the page compares them: by value, so -0 is 0 and NaN is NaN.
bool SameScopeReply(const float* a, const float* b)
{
  for (int k = 0; k <= Brackle::kScopePoints; ++k)
    if (a[k] != b[k] && !(std::isnan(a[k]) && std::isnan(b[k]))) return false;
  return true;
}
} // namespace

bool Brackle::MakeScopeReplyIfNew(float* reply)
{
  // Taken first, in one exchange, so no rise of the peak between read and clear is lost.
  const float peak = TakePeak();
  PickScopeTrace(*this, std::span<float, kScopePoints>(reply, kScopePoints));
  reply[kScopePoints] = peak;
  // A held request loses nothing: its peak was zero.
  if (peak == 0.0f && mScopeReplied && SameScopeReply(reply, mLastScopeReply)) return false;
  std::memcpy(mLastScopeReply, reply, kScopeReplySize);
  mScopeReplied = true;
  return true;
}

int Brackle::PickDisplayTrace(std::span<float> trace) const
{
  if (trace.size() < kScopePoints) return 0;
  PickScopeTrace(*this, trace.first<kScopePoints>());
  return kScopePoints;
}

bool Brackle::SendScopeReplyIfNew()
{
  float reply[kScopePoints + 1];
  static_assert(sizeof reply == kScopeReplySize);
  if (!MakeScopeReplyIfNew(reply)) return false;
  SendArbitraryMsgFromDelegate(kMsgTagScopeData, kScopeReplySize, reply);
  return true;
}

int Brackle::OnCycleRequest(int msgTag, bool fresh, void* reply, int capacity)
{
  if (msgTag != kMsgTagScopeRequest) return -1;
  // Too small a buffer leaves the peak and the previous reply as they are.
  if (capacity < kScopeReplySize) return 0;
  // The audio-thread counterpart of ForgetScopeReplies: there is no timer on this path.
  if (fresh) mScopeReplied = false;
  float points[kScopePoints + 1];
  if (!MakeScopeReplyIfNew(points)) return 0;
  std::memcpy(reply, points, kScopeReplySize);
  return kScopeReplySize;
}

// The page keeps one request outstanding, so one held request is all there is; a repeated
// request (the page's retry of a reply it thinks lost) joins it.
void Brackle::HoldScopeRequest()
{
  if (mScopeHold) return;
  mScopeHold = Timer::Create(
      [this](Timer&)
      {
        if (SendScopeReplyIfNew()) mScopeHold.reset();
      },
      kScopeHoldCheckMs);
}

// A new page has no trace yet, and a closed editor must not keep a timer running.
void Brackle::ForgetScopeReplies()
{
  mScopeHold.reset();
  mScopeReplied = false;
}

void Brackle::OnWebContentLoaded()
{
  ForgetScopeReplies();
  BracklePluginBase::OnWebContentLoaded();
}

void Brackle::CloseWindow()
{
  ForgetScopeReplies();
  BracklePluginBase::CloseWindow();
}

bool Brackle::OnCanDownloadMIMEType(const char* mimeType)
{
  return !mimeType || std::strcmp(mimeType, "text/html") != 0;
}

// The server's suggested name is reduced to a plain file name inside a fresh temporary
// folder, so no name can place the file anywhere else.
void Brackle::OnGetLocalDownloadPathForFile(const char* fileName, TextBuffer& localPath)
{
  IWebViewImpl::GetLocalDownloadPathForFile(fileName, localPath);
}

void Brackle::OnDownloadedFile(const char* path)
{
  const int size = path ? static_cast<int>(std::strlen(path)) : 0;
  SendArbitraryMsgFromDelegate(kMsgTagStatus, size, path);
}

void Brackle::OnFailedToDownloadFile(const char*)
{
  SendArbitraryMsgFromDelegate(kMsgTagStatus, 0, nullptr);
}
