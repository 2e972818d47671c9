/*
 * Routes the shared web context's callbacks to single views by a map from WebKit view to owner.
 * The map holds plain pointers, so an owner must call RemoveView before it goes. Scheme requests
 * and downloads whose view is not in the map are ended here.
 */
#include "HelperContext.h"

#include "HelperWebView.h"

#include <map>
#include <set>
#include <webkit2/webkit2.h>

namespace
{
std::map<WebKitWebView*, HelperWebView*>& Views()
{
  static std::map<WebKitWebView*, HelperWebView*> views;
  return views;
}

} // namespace

HelperWebView* HelperContext::OwnerOf(WebKitWebView* webView)
{
  // Only compares the pointer, so a view that is gone, or null, may be asked about.
  const auto it = Views().find(webView);
  return it == Views().end() ? nullptr : it->second;
}

namespace
{
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
  if (HelperWebView* owner =
          HelperContext::OwnerOf(webkit_uri_scheme_request_get_web_view(request)))
  {
    owner->ServeSchemeRequest(request);
    return;
  }
  // The request still needs an answer, or the load behind it would stay pending.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such view");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
{
  if (HelperWebView* owner = HelperContext::OwnerOf(webkit_download_get_web_view(download)))
    owner->OnDownloadStarted(download);
  else
    webkit_download_cancel(download);
}
} // namespace

namespace HelperContext
{
void Prepare()
{
  WebKitWebContext* context = webkit_web_context_get_default();
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

void AddView(WebKitWebView* webView, HelperWebView* owner)
{
  Views()[webView] = owner;
}

void RemoveView(WebKitWebView* webView)
{
  Views().erase(webView);
}

WebKitWebView* AnyView()
{
  // The map is ordered by address, so this is not necessarily the oldest view.
  return Views().empty() ? nullptr : Views().begin()->first;
}

void RegisterScheme(const std::string& scheme)
{
  static std::set<std::string> registered;
  // insert reports false for a scheme already in the set, so opening a second view with it
  // registers nothing again.
  if (scheme.empty() || !registered.insert(scheme).second) return;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnSchemeRequest, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}
} // namespace HelperContext
