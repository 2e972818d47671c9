#pragma once

#include "IWebViewImpl.h"
#include "TextBuffer.h"

#include <cstddef>
#include <memory>

// One embedded web view: opens it, loads the page, evaluates scripts in it and reports
// page events through virtual hooks. All on the UI thread.
class IWebView
{
public:
  IWebView(bool opaque, bool enableDevTools, const char* customUrlScheme);
  virtual ~IWebView();
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  virtual void OnWebViewReady() {}
  virtual void OnWebContentLoaded() {}
  virtual void OnMessageFromWebView(const char*) {}
  virtual bool OnCanNavigateToURL(const char*) { return true; }
  virtual bool OnCanDownloadMIMEType(const char*) { return false; }
  virtual void OnGetLocalDownloadPathForFile(const char* fileName, TextBuffer& localPath);
  virtual void OnDownloadedFile(const char*) {}
  virtual void OnFailedToDownloadFile(const char*) {}
  virtual void OnReceivedData(size_t, size_t) {}
  // A script the page about to load runs once, when its document has been read and before it
  // reports loaded: what OnWebContentLoaded will send, so that the first picture of the page
  // is already complete. Empty for none. Asked again for every load.
  virtual void GetPageStartScript(TextBuffer&) {}

  void* OpenWebView(void* parent, float x, float y, float w, float h, float scale);
  void CloseWebView();
  void HideWebView(bool hide);
  void LoadHTML(const char* html);
  void LoadURL(const char* url);
  void LoadFile(const char* fileName, const char* bundleID);
  void ReloadPageContent();
  void EvaluateJavaScript(const char* script, WebViewCompletion completion = nullptr);
  void EnableInteraction(bool enable);
  void EnableScroll(bool enable);
  void SetWebViewBounds(float x, float y, float w, float h, float scale);
  void GetWebRoot(TextBuffer& path) const;

  bool IsOpaque() const { return mOpaque; }
  bool HasDevTools() const { return mDevTools; }
  const char* GetCustomScheme() const { return mCustomScheme.Get(); }

  // Replaces the platform half, for tests that record what the plug-in sends.
  void SetWebViewImpl(std::unique_ptr<IWebViewImpl> impl) { mImpl = std::move(impl); }

private:
  std::unique_ptr<IWebViewImpl> mImpl;
  bool mOpaque;
  bool mDevTools;
  TextBuffer mCustomScheme;
};
