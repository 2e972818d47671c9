/*
 * Passes each web view operation on to the platform object in mImpl. With no such object the
 * operations do nothing, OpenWebView returns null and GetWebRoot gives an empty path.
 */
#include "IWebView.h"

IWebView::IWebView(bool opaque, bool enableDevTools, const char* customUrlScheme)
    : mOpaque(opaque), mDevTools(enableDevTools),
      mCustomScheme(customUrlScheme ? customUrlScheme : "")
{
  // Runs after the options above are set, so the factory can read them. The object is still under
  // construction, though: a virtual hook called from there would reach the version in this class,
  // not an override.
  mImpl = CreateWebViewImpl(*this);
}

IWebView::~IWebView() = default;

void IWebView::OnGetLocalDownloadPathForFile(const char* fileName, TextBuffer& localPath)
{
  // A static function, so it works without a platform object.
  IWebViewImpl::GetLocalDownloadPathForFile(fileName, localPath);
}

void* IWebView::OpenWebView(void* parent, float x, float y, float w, float h, float scale)
{
  return mImpl ? mImpl->OpenWebView(parent, x, y, w, h, scale) : nullptr;
}

void IWebView::CloseWebView()
{
  if (mImpl) mImpl->CloseWebView();
}

void IWebView::HideWebView(bool hide)
{
  if (mImpl) mImpl->HideWebView(hide);
}

void IWebView::LoadHTML(const char* html)
{
  if (mImpl) mImpl->LoadHTML(html);
}

void IWebView::LoadURL(const char* url)
{
  if (mImpl) mImpl->LoadURL(url);
}

void IWebView::LoadFile(const char* fileName, const char* bundleID)
{
  if (mImpl) mImpl->LoadFile(fileName, bundleID);
}

void IWebView::ReloadPageContent()
{
  if (mImpl) mImpl->ReloadPageContent();
}

void IWebView::EvaluateJavaScript(const char* script, WebViewCompletion completion)
{
  // Without a platform object the completion is dropped uncalled, so a caller must not depend on
  // it running.
  if (mImpl) mImpl->EvaluateJavaScript(script, std::move(completion));
}

void IWebView::EnableInteraction(bool enable)
{
  if (mImpl) mImpl->EnableInteraction(enable);
}

void IWebView::EnableScroll(bool enable)
{
  if (mImpl) mImpl->EnableScroll(enable);
}

void IWebView::SetWebViewBounds(float x, float y, float w, float h, float scale)
{
  if (mImpl) mImpl->SetWebViewBounds(x, y, w, h, scale);
}

void IWebView::GetWebRoot(TextBuffer& path) const
{
  // The else branch clears the buffer, so text from an earlier use is not mistaken for a path.
  if (mImpl)
    mImpl->GetWebRoot(path);
  else
    path.Clear();
}
