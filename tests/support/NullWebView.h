#pragma once

#include "IWebViewImpl.h"

// The platform half of the web view with no page behind it: every call is ignored. Test
// doubles derive from it and override what they watch.
class NullWebView : public IWebViewImpl
{
public:
  void* OpenWebView(void*, float, float, float, float, float) override { return nullptr; }
  void CloseWebView() override {}
  void HideWebView(bool) override {}
  void LoadHTML(const char*) override {}
  void LoadURL(const char*) override {}
  void LoadFile(const char*, const char*) override {}
  void ReloadPageContent() override {}
  void EvaluateJavaScript(const char*, WebViewCompletion) override {}
  void EnableInteraction(bool) override {}
  void EnableScroll(bool) override {}
  void SetWebViewBounds(float, float, float, float, float) override {}
  void GetWebRoot(TextBuffer&) const override {}
};
