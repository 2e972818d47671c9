#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;
class HelperWebView;

// What every view of the helper shares: WebKit's one web context, and through it the scheme
// handler and the download reports, which the context gives for all views together and which
// are handed here to the view they belong to. Main thread only.
namespace HelperContext
{
// Takes the context's reports for all views. Its cache model stays the browser's: the
// document viewer's keeps no memory cache, so every script the preload scanner fetched was
// fetched again, one after the other, and a second view could not reuse the first one's.
void Prepare();
void AddView(WebKitWebView* webView, HelperWebView* owner);
void RemoveView(WebKitWebView* webView);
// The helper's view of a WebKit view; null for one that has gone.
HelperWebView* OwnerOf(WebKitWebView* webView);
// A view whose web process a new view may share; null when there is none.
WebKitWebView* AnyView();
// Serves scheme through the view each request comes from; once per scheme.
void RegisterScheme(const std::string& scheme);
} // namespace HelperContext
