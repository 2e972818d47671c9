// Web view for programs without a display (command-line tools, core tests): it never shows
// a page, so every script is dropped, but it keeps the page location like a real one.
#include "IHelperWindow.h"
#include "IWebView.h"
#include "WebPagePaths.h"

namespace
{
class HeadlessWebViewImpl final : public IWebViewImpl
{
public:
  explicit HeadlessWebViewImpl(IWebView& owner) : mOwner(owner) {}

  void* OpenWebView(void*, float, float, float, float, float) override
  {
    mOpen = true;
    mOwner.OnWebViewReady();
    return this;
  }
  void CloseWebView() override { mOpen = false; }
  void HideWebView(bool) override {}
  void LoadHTML(const char*) override {}
  void LoadURL(const char*) override {}
  void LoadFile(const char* fileName, const char* bundleID) override
  {
    mRootFolder = PageRootFolder(ResolvePagePath(fileName, bundleID));
  }
  void ReloadPageContent() override {}
  void EvaluateJavaScript(const char*, WebViewCompletion) override {}
  void EnableInteraction(bool) override {}
  void EnableScroll(bool) override {}
  void SetWebViewBounds(float, float, float, float, float) override {}
  void GetWebRoot(TextBuffer& path) const override { path.Set(mRootFolder.c_str()); }

private:
  IWebView& mOwner;
  bool mOpen = false;
  std::string mRootFolder;
};

class HeadlessHelperWindow final : public IHelperWindow
{
public:
  void* GetHandle() const override { return const_cast<HeadlessHelperWindow*>(this); }
  void AttachToParent(void*) override {}
  void SetFrame(int, int) override {}
};
} // namespace

std::unique_ptr<IWebViewImpl> CreateWebViewImpl(IWebView& owner)
{
  return std::make_unique<HeadlessWebViewImpl>(owner);
}

std::unique_ptr<IHelperWindow> CreateHelperWindow(int, int)
{
  return std::make_unique<HeadlessHelperWindow>();
}
