#include "Brackle.h"
#include "ScopeTrace.h"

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

  // Taken first, in one exchange, so no rise of the peak between read and clear is lost.
  const float peak = TakePeak();
  float reply[kScopePoints + 1];
  PickScopeTrace(*this, std::span<float, kScopePoints>(reply, kScopePoints));
  reply[kScopePoints] = peak;
  static_assert(sizeof reply == kScopeReplySize);
  SendArbitraryMsgFromDelegate(kMsgTagScopeData, kScopeReplySize, reply);
  return true;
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
