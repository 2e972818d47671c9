#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;
class HelperWebView;

// What every view of the helper shares: WebKit's one web context, and through it the scheme
// handler and the download reports, which the context gives for all views together and which
// are handed here to the view they belong to. Main thread only.
namespace HelperContext
{
// The context's cache settings for a page that is a program's window, not a browser's.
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
