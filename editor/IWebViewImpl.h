#pragma once

#include "TextBuffer.h"

#include <functional>
#include <memory>

class IWebView;

using WebViewCompletion = std::function<void(const char* result)>;

// Platform half of a web view. Every operation runs on the UI thread. The platform objects
// hold only a plain pointer to the owning IWebView, which closes the view before it goes.
class IWebViewImpl
{
public:
  virtual ~IWebViewImpl() = default;

  virtual void* OpenWebView(void* parent, float x, float y, float w, float h, float scale) = 0;
  virtual void CloseWebView() = 0;
  virtual void HideWebView(bool hide) = 0;
  virtual void LoadHTML(const char* html) = 0;
  virtual void LoadURL(const char* url) = 0;
  virtual void LoadFile(const char* fileName, const char* bundleID) = 0;
  virtual void ReloadPageContent() = 0;
  virtual void EvaluateJavaScript(const char* script, WebViewCompletion completion) = 0;
  virtual void EnableInteraction(bool enable) = 0;
  virtual void EnableScroll(bool enable) = 0;
  virtual void SetWebViewBounds(float x, float y, float w, float h, float scale) = 0;
  virtual void GetWebRoot(TextBuffer& path) const = 0;

  // Default destination of a download: fileName inside a fresh temporary folder; empty when
  // no such folder could be made, which cancels the download.
  static void GetLocalDownloadPathForFile(const char* fileName, TextBuffer& localPath);
};

// Provided by exactly one platform library linked into the program (the headless one
// for tools and tests, the desktop one for the plug-in module).
std::unique_ptr<IWebViewImpl> CreateWebViewImpl(IWebView& owner);
