#include "HelperWebView.h"

#include "ExternalOpener.h"
#include "HelperContext.h"
#include "HostKeyForwarder.h"
#include "OpenTiming.h"
#include "SchemeFiles.h"
#include "StartupTheme.h"

#include <algorithm>
#include <cstdio>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

// Xlib's macro of that name would hide the wire readers' and writers' Bool.
#undef Bool

namespace
{
// Views by serial number: a script's completion may come after its view has gone.
std::map<uint64_t, HelperWebView*>& LiveViews()
{
  static std::map<uint64_t, HelperWebView*> views;
  return views;
}

struct ScriptCall
{
  uint64_t view;
  uint32_t id;
  uint32_t generation;
  bool wantsResult;
};

constexpr WebKitContextMenuAction kRemovedMenuActions[] = {
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS,
    WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN,
};

std::string ScriptValueText(JSCValue* value, bool& hasText)
{
  hasText = false;
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return {};
  gchar* text = nullptr;
  if (jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value))
    text = jsc_value_to_string(value);
  else
    text = jsc_value_to_json(value, 0);
  if (!text) return {};
  hasText = true;
  std::string result = text;
  g_free(text);
  return result;
}

void OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data)
{
  auto* call = static_cast<ScriptCall*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const auto owner = LiveViews().find(call->view);
  if (owner != LiveViews().end())
  {
    bool hasText = false;
    const std::string text = error ? error->message : ScriptValueText(value, hasText);
    owner->second->OnScriptDone(call->id, call->generation, call->wantsResult, error != nullptr,
                                error || hasText ? text.c_str() : nullptr);
  }
  if (error) g_error_free(error);
  if (value) g_object_unref(value);
  delete call;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void OnScriptMessageSignal(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Only objects and arrays become message texts.
  if (!value || !jsc_value_is_object(value) || jsc_value_is_function(value)) return;
  gchar* json = jsc_value_to_json(value, 2);
  if (!json) return;
  static_cast<HelperWebView*>(self)->OnScriptMessage(json);
  g_free(json);
}

void OnHostKeyMessageSignal(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer self)
{
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_object(value)) return;
  JSCValue* code = jsc_value_object_get_property(value, "keyCode");
  if (jsc_value_is_number(code))
    static_cast<HelperWebView*>(self)->OnNamedKeyLeftByPage(jsc_value_to_int32(code));
  g_object_unref(code);
}
G_GNUC_END_IGNORE_DEPRECATIONS

// The DOM key code of a key the page names back when it leaves it to the host (0 for the
// others): the space bar and the keys the page's knobs move with.
int NamedBackKeyCode(unsigned keyval)
{
  switch (keyval)
  {
  case GDK_KEY_space:
  case GDK_KEY_KP_Space:
    return 32;
  case GDK_KEY_Page_Up:
  case GDK_KEY_KP_Page_Up:
    return 33;
  case GDK_KEY_Page_Down:
  case GDK_KEY_KP_Page_Down:
    return 34;
  case GDK_KEY_End:
  case GDK_KEY_KP_End:
    return 35;
  case GDK_KEY_Home:
  case GDK_KEY_KP_Home:
    return 36;
  case GDK_KEY_Left:
  case GDK_KEY_KP_Left:
    return 37;
  case GDK_KEY_Up:
  case GDK_KEY_KP_Up:
    return 38;
  case GDK_KEY_Right:
  case GDK_KEY_KP_Right:
    return 39;
  case GDK_KEY_Down:
  case GDK_KEY_KP_Down:
    return 40;
  default:
    return 0;
  }
}

void OnLoadChangedSignal(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
  static_cast<HelperWebView*>(self)->OnLoadChanged(static_cast<int>(event));
}

gboolean OnLoadFailedSignal(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self)
{
  static_cast<HelperWebView*>(self)->OnLoadFailed();
  return FALSE;
}

gboolean OnDecidePolicySignal(WebKitWebView*, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type, gpointer self)
{
  return static_cast<HelperWebView*>(self)->OnDecidePolicy(decision, static_cast<int>(type));
}

GtkWidget* OnCreateSignal(WebKitWebView*, WebKitNavigationAction* action, gpointer self)
{
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  static_cast<HelperWebView*>(self)->OnNewWindow(request ? webkit_uri_request_get_uri(request)
                                                         : nullptr);
  return nullptr;
}

gboolean OnContextMenuSignal(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                             WebKitHitTestResult*, gpointer)
{
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it; it = it->next)
  {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    for (const WebKitContextMenuAction removed : kRemovedMenuActions)
      if (action == removed)
      {
        webkit_context_menu_remove(menu, item);
        break;
      }
  }
  g_list_free(items);
  return FALSE;
}

gboolean OnFileChooserSignal(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self)
{
  static_cast<HelperWebView*>(self)->RunFileChooser(request);
  return TRUE;
}

void OnWebProcessTerminatedSignal(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
{
  static_cast<HelperWebView*>(self)->OnWebProcessTerminated();
}

// A download may outlive its view: its reports go to the view it came from, while that exists.
gboolean OnDecideDestinationSignal(WebKitDownload* download, gchar* suggested, gpointer)
{
  HelperWebView* owner = HelperContext::OwnerOf(webkit_download_get_web_view(download));
  if (owner) return owner->OnDecideDestination(download, suggested);
  webkit_download_cancel(download);
  return TRUE;
}

void OnReceivedDataSignal(WebKitDownload* download, guint64 length, gpointer)
{
  if (HelperWebView* owner = HelperContext::OwnerOf(webkit_download_get_web_view(download)))
    owner->OnDownloadProgress(length);
}

void OnDownloadFailedSignal(WebKitDownload* download, GError*, gpointer)
{
  g_object_set_data(G_OBJECT(download), "brackle-failed", GINT_TO_POINTER(1));
  if (HelperWebView* owner = HelperContext::OwnerOf(webkit_download_get_web_view(download)))
    owner->OnDownloadEnded(true);
}

void OnDownloadFinishedSignal(WebKitDownload* download, gpointer)
{
  // WebKit also sends "finished" after "failed"; one end report per download.
  if (g_object_get_data(G_OBJECT(download), "brackle-failed")) return;
  if (HelperWebView* owner = HelperContext::OwnerOf(webkit_download_get_web_view(download)))
    owner->OnDownloadEnded(false);
}

void OnFileChooserResponse(GtkDialog* dialog, gint response, gpointer data)
{
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT)
  {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    GPtrArray* files = g_ptr_array_new();
    for (GSList* it = names; it; it = it->next)
      g_ptr_array_add(files, it->data);
    g_ptr_array_add(files, nullptr);
    webkit_file_chooser_request_select_files(request,
                                             reinterpret_cast<const gchar* const*>(files->pdata));
    g_ptr_array_free(files, TRUE);
    g_slist_free_full(names, g_free);
  }
  else
    webkit_file_chooser_request_cancel(request);
  g_object_unref(request);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void OnOpenerExited(GPid pid, gint, gpointer)
{
  g_spawn_close_pid(pid);
}

gboolean OnButtonPressSignal(GtkWidget*, GdkEventButton*, gpointer self)
{
  static_cast<HelperWebView*>(self)->TakeKeyboardFocus();
  return FALSE;
}

gboolean OnPlugFocusOutSignal(GtkWidget*, GdkEventFocus*, gpointer self)
{
  static_cast<HelperWebView*>(self)->OnPlugLostKeyboard();
  return FALSE;
}

gboolean OnKeySignal(GtkWidget*, GdkEventKey* event, gpointer self)
{
  return static_cast<HelperWebView*>(self)->OnKeyArrived(event) ? TRUE : FALSE;
}

// Connected after WebKit's own handler, so it sees only the second delivery WebKit makes of a
// key press the page did not cancel.
gboolean OnUnhandledKeySignal(GtkWidget*, GdkEventKey* event, gpointer self)
{
  static_cast<HelperWebView*>(self)->OnPressLeftByPage(event);
  return TRUE;
}

gboolean OnHeldReleasesTimeout(gpointer self)
{
  static_cast<HelperWebView*>(self)->ReleaseHeldKeys();
  return G_SOURCE_REMOVE;
}

gboolean OnPlugConfigureSignal(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
  static_cast<HelperWebView*>(self)->OnPlugConfigured(event->width, event->height);
  return FALSE;
}

// A refused navigation may have been a load the plug-in started and now waits for.
gboolean OnRefusedNavigationIdle(gpointer self)
{
  static_cast<HelperWebView*>(self)->ReportIdleAfterRefusal();
  return G_SOURCE_REMOVE;
}

gboolean OnVerifyBoundsTimeout(gpointer self)
{
  static_cast<HelperWebView*>(self)->VerifyBounds();
  return G_SOURCE_REMOVE;
}
} // namespace

HelperWebView::HelperWebView(HelperChannel& channel) : mChannel(channel)
{
  static uint64_t lastSerial = 0;
  mSerial = ++lastSerial;
  LiveViews()[mSerial] = this;
}

HelperWebView::~HelperWebView()
{
  Close();
  if (mRefusalIdle) g_source_remove(mRefusalIdle);
  LiveViews().erase(mSerial);
}

void HelperWebView::Handle(WireReader& reader)
{
  uint32_t id = 0, value = 0;
  bool flag = false;
  std::string text, other;
  switch (reader.Op())
  {
  case WireOp::kOpen:
    Open(reader);
    break;
  case WireOp::kClose:
  {
    Close();
    WireWriter closed(WireOp::kClosed);
    mChannel.Send(closed);
    break;
  }
  case WireOp::kHide:
    if (reader.Bool(flag) && mPlug)
    {
      mHidden = flag;
      if (mNativeScope) mNativeScope->SetHidden(flag);
      if (GdkWindow* window = gtk_widget_get_window(mPlug))
        flag ? gdk_window_hide(window) : gdk_window_show(window);
    }
    break;
  case WireOp::kLoadHTML:
    if (reader.Str(text) && mView) webkit_web_view_load_html(mView, text.c_str(), nullptr);
    break;
  case WireOp::kLoadURL:
    if (reader.Str(text) && mView) webkit_web_view_load_uri(mView, text.c_str());
    break;
  case WireOp::kLoadPage:
    if (reader.Str(text) && reader.Str(other) && mView)
    {
      mWebRoot = other;
      webkit_web_view_load_uri(mView, text.c_str());
    }
    break;
  case WireOp::kReload:
    if (mView) webkit_web_view_reload(mView);
    break;
  case WireOp::kPageStartScript:
    if (reader.Str(text))
      SetPageStartScript(mView ? webkit_web_view_get_user_content_manager(mView) : nullptr, text);
    break;
  case WireOp::kEvaluate:
    if (reader.U32(id) && reader.Bool(flag) && reader.Str(text))
    {
      // Dropped while nothing is shown or a page is still loading; a caller waiting for a
      // result hears that there is none, so it does not wait for ever.
      if (!mView || webkit_web_view_is_loading(mView))
      {
        if (flag)
        {
          WireWriter none(WireOp::kScriptResult);
          none.U32(id).Bool(false).Str("");
          mChannel.Send(none);
        }
        break;
      }
      if (!flag && mNativeScope && mNativeScope->TakeScript(text)) break;
      webkit_web_view_evaluate_javascript(mView, text.c_str(), static_cast<gssize>(text.size()),
                                          nullptr, nullptr, nullptr, OnScriptFinished,
                                          new ScriptCall{mSerial, id, mGeneration, flag});
    }
    break;
  case WireOp::kEnableInteraction:
    if (reader.Bool(flag))
    {
      mInteraction = flag;
      ApplyInteraction();
    }
    break;
  case WireOp::kSetBounds:
    if (reader.F32(mX) && reader.F32(mY) && reader.F32(mWidth) && reader.F32(mHeight) &&
        reader.F32(mZoom))
    {
      mBoundsRetries = 0;
      ApplyBounds();
    }
    break;
  case WireOp::kPolicyReply:
    if (reader.U32(id) && reader.U32(value))
    {
      const auto it = mPendingDecisions.find(id);
      if (it == mPendingDecisions.end()) break;
      MarkOpenStep("policy-answered");
      WebKitPolicyDecision* decision = it->second;
      mPendingDecisions.erase(it);
      if (value == static_cast<uint32_t>(WirePolicy::kAllow))
        webkit_policy_decision_use(decision);
      else if (value == static_cast<uint32_t>(WirePolicy::kDownload))
      {
        if (!StartSchemeDownload(decision)) webkit_policy_decision_download(decision);
      }
      else
      {
        webkit_policy_decision_ignore(decision);
        if (WEBKIT_IS_NAVIGATION_POLICY_DECISION(decision))
          if (!mRefusalIdle) mRefusalIdle = g_idle_add(OnRefusedNavigationIdle, this);
      }
      g_object_unref(decision);
    }
    break;
  case WireOp::kDestinationReply:
    if (reader.U32(id) && reader.Str(text))
    {
      if (const auto own = mPendingSchemeDownloads.find(id); own != mPendingSchemeDownloads.end())
      {
        const std::string source = std::move(own->second);
        mPendingSchemeDownloads.erase(own);
        FinishSchemeDownload(source, text);
        break;
      }
      const auto it = mPendingDownloads.find(id);
      if (it == mPendingDownloads.end()) break;
      WebKitDownload* download = it->second;
      mPendingDownloads.erase(it);
      // An empty destination means the plug-in found nowhere safe to put the file.
      if (text.empty())
        webkit_download_cancel(download);
      else
        webkit_download_set_destination(download, text.c_str());
      g_object_unref(download);
    }
    break;
  case WireOp::kPing:
    if (reader.U32(id))
    {
      WireWriter pong(WireOp::kPong);
      pong.U32(id);
      mChannel.Send(pong);
    }
    break;
  default:
    break;
  }
}

void HelperWebView::Open(WireReader& reader)
{
  uint32_t window = 0, scriptCount = 0;
  bool opaque = true, devTools = false;
  if (!reader.U32(window) || !reader.F32(mX) || !reader.F32(mY) || !reader.F32(mWidth) ||
      !reader.F32(mHeight) || !reader.Bool(opaque) || !reader.Bool(devTools) ||
      !reader.Str(mScheme) || !reader.U32(scriptCount))
    return;
  MarkOpenStep("open-received");
  Close();
  ++mGeneration;
  mZoom = 1;
  mInteraction = true;
  mHidden = false;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (uint32_t i = 0; i < scriptCount; ++i)
  {
    bool atStart = true;
    std::string source;
    if (!reader.Bool(atStart) || !reader.Str(source)) break;
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               atStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                       : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  std::string startScript;
  if (reader.Str(startScript)) SetPageStartScript(content, startScript);
  // The handler must be connected before the channel is registered.
  g_signal_connect(content, "script-message-received::callback", G_CALLBACK(OnScriptMessageSignal),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, "callback");
  // The page's own channel to this process, for the keys it hands back; not the plug-in's.
  g_signal_connect(content, "script-message-received::hostKey", G_CALLBACK(OnHostKeyMessageSignal),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, "hostKey");
  mNativeScope = std::make_unique<NativeScope>([this](const char* json) { OnScriptMessage(json); });
  mNativeScope->Prepare(content);
  HelperContext::RegisterScheme(mScheme);

  // The settings are complete before the view exists, so its page starts with them.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Software rendering throughout, and no WebGL or smooth scrolling: the page uses neither.
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, devTools);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // A view of its own (content manager, settings, channel) in the web process of another open
  // view when there is one: a second editor then starts no process.
  mView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                       "settings", settings, "related-view",
                                       HelperContext::AnyView(), nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  HelperContext::AddView(mView, this);
  mNativeScope->Attach(mView);
  if (!opaque)
  {
    const GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(mView, &clear);
  }
  g_signal_connect(mView, "load-changed", G_CALLBACK(OnLoadChangedSignal), this);
  g_signal_connect(mView, "load-failed", G_CALLBACK(OnLoadFailedSignal), this);
  g_signal_connect(mView, "decide-policy", G_CALLBACK(OnDecidePolicySignal), this);
  g_signal_connect(mView, "create", G_CALLBACK(OnCreateSignal), this);
  g_signal_connect(mView, "context-menu", G_CALLBACK(OnContextMenuSignal), this);
  g_signal_connect(mView, "run-file-chooser", G_CALLBACK(OnFileChooserSignal), this);
  g_signal_connect(mView, "web-process-terminated", G_CALLBACK(OnWebProcessTerminatedSignal), this);
  g_signal_connect(mView, "button-press-event", G_CALLBACK(OnButtonPressSignal), this);
  g_signal_connect(mView, "key-press-event", G_CALLBACK(OnKeySignal), this);
  g_signal_connect(mView, "key-release-event", G_CALLBACK(OnKeySignal), this);
  g_signal_connect_after(mView, "key-press-event", G_CALLBACK(OnUnhandledKeySignal), this);

  mPluginWindow = window;
  mPlug = gtk_plug_new(static_cast<Window>(window));
  g_signal_connect(mPlug, "configure-event", G_CALLBACK(OnPlugConfigureSignal), this);
  g_signal_connect(mPlug, "focus-out-event", G_CALLBACK(OnPlugFocusOutSignal), this);
  gtk_container_add(GTK_CONTAINER(mPlug), GTK_WIDGET(mView));
  // A plug-in window the server does not know (the host closed the editor at once) would make
  // the plug a top-level window of its own on the desktop.
  if (!gtk_plug_get_socket_window(GTK_PLUG(mPlug)))
  {
    Close();
    return;
  }
  gtk_widget_show_all(mPlug);
  // A plug waits for an XEmbed embedder to map it; the plug-in's window is not one.
  mBoundsRetries = 0;
  ApplyBounds();
  if (GdkWindow* plugWindow = gtk_widget_get_window(mPlug)) gdk_window_show(plugWindow);
  ApplyInteraction();
  gtk_widget_grab_focus(GTK_WIDGET(mView));
  MarkOpenStep("view-shown");
}

void HelperWebView::Close()
{
  ReleasePendingDecisions();
  if (mVerifySource) g_source_remove(mVerifySource);
  mVerifySource = 0;
  mNativeScope.reset();
  DropPageStartScript();
  if (mView)
  {
    HelperContext::RemoveView(mView);
    // Nothing of the view's may call back into this object once it is gone.
    g_signal_handlers_disconnect_by_data(mView, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(mView), this);
  }
  if (mPlug)
  {
    g_signal_handlers_disconnect_by_data(mPlug, this);
    gtk_widget_destroy(mPlug);
    gdk_display_flush(gdk_display_get_default());
  }
  mPlug = nullptr;
  mView = nullptr;
  mPluginWindow = 0;
  DropKeyState();
  ++mGeneration;
}

void HelperWebView::ReleasePendingDecisions()
{
  for (auto& [id, decision] : mPendingDecisions)
  {
    webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
  }
  mPendingDecisions.clear();
  for (auto& [id, download] : mPendingDownloads)
  {
    webkit_download_cancel(download);
    g_object_unref(download);
  }
  mPendingDownloads.clear();
  mPendingSchemeDownloads.clear();
}

void HelperWebView::ApplyBounds()
{
  if (!mPlug) return;
  const int width = WantedWidth();
  const int height = WantedHeight();
  gtk_widget_set_size_request(GTK_WIDGET(mView), width, height);
  gtk_window_resize(GTK_WINDOW(mPlug), width, height);
  if (GdkWindow* window = gtk_widget_get_window(mPlug))
    gdk_window_move_resize(window, static_cast<int>(mX), static_cast<int>(mY), width, height);
  webkit_web_view_set_zoom_level(mView, mZoom > 0 ? mZoom : 1.0);
  ScheduleVerifyBounds();
}

int HelperWebView::WantedWidth() const
{
  return mWidth >= 1 ? static_cast<int>(mWidth) : 1;
}
int HelperWebView::WantedHeight() const
{
  return mHeight >= 1 ? static_cast<int>(mHeight) : 1;
}

// GTK keeps its own account of the sizes it asked the X server for and may put the plug back
// to an earlier one after the bounds were applied (a request that changed nothing gets no
// ConfigureNotify, and GTK then takes the next one as its answer). The window's real
// geometry is therefore checked after every change and the bounds applied again.
void HelperWebView::ScheduleVerifyBounds()
{
  if (mVerifySource || !mPlug) return;
  mVerifySource = g_timeout_add(kVerifyBoundsDelayMs, OnVerifyBoundsTimeout, this);
}

void HelperWebView::OnPlugConfigured(int width, int height)
{
  if (width != WantedWidth() || height != WantedHeight()) ScheduleVerifyBounds();
}

void HelperWebView::VerifyBounds()
{
  mVerifySource = 0;
  GdkWindow* window = mPlug ? gtk_widget_get_window(mPlug) : nullptr;
  if (!window) return;
  int x = 0, y = 0, width = 0, height = 0;
  gdk_window_get_geometry(window, &x, &y, &width, &height);
  if (x == static_cast<int>(mX) && y == static_cast<int>(mY) && width == WantedWidth() &&
      height == WantedHeight())
    return;
  // A toolkit that keeps undoing the bounds is not fought for ever.
  if (++mBoundsRetries > kMaxBoundsRetries) return;
  ApplyBounds();
}

// Without interaction the plug takes no pointer input at all, so clicks and hovering reach
// whatever lies behind it.
void HelperWebView::ApplyInteraction()
{
  GdkWindow* window = mPlug ? gtk_widget_get_window(mPlug) : nullptr;
  if (!window) return;
  if (mInteraction)
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
  else
  {
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(window, empty, 0, 0);
    cairo_region_destroy(empty);
  }
}

void HelperWebView::OnLoadChanged(int event)
{
  static const char* const kSteps[] = {"load-started", "load-redirected", "load-committed",
                                       "load-finished"};
  if (event >= 0 && event < 4) MarkOpenStep(kSteps[event]);
  if (event == WEBKIT_LOAD_STARTED)
  {
    mLoadFailed = false;
    if (mNativeScope) mNativeScope->PageLoading();
  }
  else if (event == WEBKIT_LOAD_FINISHED)
  {
    DropPageStartScript();
    StartupTheme::EndAfter(kThemeAfterPageMs);
    // A failed load is reported too: the plug-in holds scripts back until a load has ended.
    WireWriter ended(mLoadFailed ? WireOp::kLoadFailed : WireOp::kLoadFinished);
    mChannel.Send(ended);
  }
}

// The plug-in gives the script with the view and again with the view's first load: the same
// script again stays as it is, since replacing it could come too late for that page.
void HelperWebView::SetPageStartScript(WebKitUserContentManager* content, const std::string& source)
{
  if (mPageStartScript && source == mPageStartSource) return;
  DropPageStartScript();
  if (!content || source.empty()) return;
  mPageStartScript =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, mPageStartScript);
  mPageStartSource = source;
}

void HelperWebView::DropPageStartScript()
{
  if (!mPageStartScript) return;
  if (mView)
    webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(mView),
                                              mPageStartScript);
  webkit_user_script_unref(mPageStartScript);
  mPageStartScript = nullptr;
  mPageStartSource.clear();
}

void HelperWebView::OnLoadFailed()
{
  mLoadFailed = true;
}

void HelperWebView::ReportIdleAfterRefusal()
{
  mRefusalIdle = 0;
  if (!mView || webkit_web_view_is_loading(mView)) return;
  DropPageStartScript();
  WireWriter ended(WireOp::kLoadFailed);
  mChannel.Send(ended);
}

void HelperWebView::OnScriptMessage(const char* json)
{
  WireWriter message(WireOp::kMessage);
  message.Str(json);
  mChannel.Send(message);
}

void HelperWebView::OnScriptDone(uint32_t id, uint32_t generation, bool wantsResult, bool failed,
                                 const char* text)
{
  if (generation != mGeneration)
  {
    // The page it ran in is gone; the result, if any was wanted, is none.
    if (wantsResult)
    {
      WireWriter none(WireOp::kScriptResult);
      none.U32(id).Bool(false).Str("");
      mChannel.Send(none);
    }
    return;
  }
  if (failed)
  {
    WireWriter error(WireOp::kScriptError);
    error.U32(id).Str(text);
    mChannel.Send(error);
  }
  else if (wantsResult)
  {
    WireWriter result(WireOp::kScriptResult);
    result.U32(id).Bool(text != nullptr).Str(text);
    mChannel.Send(result);
  }
}

bool HelperWebView::OnDecidePolicy(WebKitPolicyDecision* decision, int type)
{
  MarkOpenStep("policy-asked");
  const uint32_t id = mNextQuestion++;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
  {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    OnNewWindow(request ? webkit_uri_request_get_uri(request) : nullptr);
    webkit_policy_decision_ignore(decision);
    return true;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
  {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    WireWriter ask(WireOp::kAskNavigation);
    ask.U32(id).Str(request ? webkit_uri_request_get_uri(request) : "");
    mChannel.Send(ask);
  }
  else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
  {
    WebKitURIResponse* response =
        webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    const char* uri = response ? webkit_uri_response_get_uri(response) : "";
    const char* mime = response ? webkit_uri_response_get_mime_type(response) : "";
    WireWriter ask(WireOp::kAskResponse);
    ask.U32(id).Str(uri ? uri : "").Str(mime ? mime : "");
    mChannel.Send(ask);
  }
  else
    return false;
  mPendingDecisions[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  return true;
}

void HelperWebView::OnNewWindow(const char* url)
{
  const pid_t pid = SpawnExternalOpener("xdg-open", url);
  if (pid > 0) g_child_watch_add(pid, OnOpenerExited, nullptr);
}

void HelperWebView::OnDownloadStarted(WebKitDownload* download)
{
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestinationSignal), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedDataSignal), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(OnDownloadFailedSignal), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(OnDownloadFinishedSignal), nullptr);
}

bool HelperWebView::OnDecideDestination(WebKitDownload* download, const char* suggested)
{
  const uint32_t id = mNextQuestion++;
  mPendingDownloads[id] = WEBKIT_DOWNLOAD(g_object_ref(download));
  WireWriter ask(WireOp::kAskDestination);
  ask.U32(id).Str(suggested ? suggested : "");
  mChannel.Send(ask);
  return true;
}

// WebKit drops a download decision for a response of a custom scheme without a word: no
// download starts and none fails. Files of our own scheme are therefore downloaded here, with
// the same questions and reports as WebKit's downloads.
bool HelperWebView::StartSchemeDownload(WebKitPolicyDecision* decision)
{
  if (!WEBKIT_IS_RESPONSE_POLICY_DECISION(decision) || mScheme.empty()) return false;
  WebKitURIResponse* response =
      webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
  const std::string prefix = mScheme + ":";
  if (!uri || std::string(uri).compare(0, prefix.size(), prefix) != 0) return false;
  webkit_policy_decision_ignore(decision);
  const std::string source = ResolveSchemeRequest(mScheme, mWebRoot, uri);
  if (source.empty())
  {
    OnDownloadEnded(true);
    return true;
  }
  const uint32_t id = mNextQuestion++;
  mPendingSchemeDownloads[id] = source;
  WireWriter ask(WireOp::kAskDestination);
  ask.U32(id).Str(source.substr(source.find_last_of('/') + 1));
  mChannel.Send(ask);
  return true;
}

void HelperWebView::FinishSchemeDownload(const std::string& source, const std::string& destination)
{
  gchar* path = g_filename_from_uri(destination.c_str(), nullptr, nullptr);
  gchar* contents = nullptr;
  gsize size = 0;
  const bool copied = path && g_file_get_contents(source.c_str(), &contents, &size, nullptr) &&
                      g_file_set_contents(path, contents, static_cast<gssize>(size), nullptr);
  g_free(contents);
  g_free(path);
  if (copied) OnDownloadProgress(size);
  OnDownloadEnded(!copied);
}

void HelperWebView::OnDownloadProgress(uint64_t bytes)
{
  WireWriter progress(WireOp::kDownloadProgress);
  progress.U64(bytes);
  mChannel.Send(progress);
}

void HelperWebView::OnDownloadEnded(bool failed)
{
  WireWriter ended(failed ? WireOp::kDownloadFailed : WireOp::kDownloadFinished);
  mChannel.Send(ended);
}

// The page keeps only the keys of its own controls; the host gets every other one, as it would
// from a plug-in window without a web view. Shortcuts with Control, Alt or Super are the
// host's before the page sees them (WebKit would take some, Control+A as select-all, without
// asking the page). A press goes to the page first; WebKit gives one the page left alone back
// to GTK (OnPressLeftByPage), but not a release, so a release follows its press: to the host,
// or, while the page's answer about the press is still out, it waits for that answer.
bool HelperWebView::OnKeyArrived(GdkEventKey* event)
{
  if (mReinjecting) return false;
  const unsigned key = event->hardware_keycode;
  if (event->type == GDK_KEY_RELEASE)
  {
    if (mKeysAtHost.erase(key))
    {
      ForwardKeyToHost(event);
      return true;
    }
    if (!mKeysAtPage.count(key)) return false;
    auto& held = mHeldReleases[key];
    // An earlier release of the key still held: its press went to the page with this one's.
    if (held.event) GiveToPage(held.event);
    held.event = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    held.since = g_get_monotonic_time();
    if (!mHeldSource) mHeldSource = g_timeout_add(kHoldReleaseMs, OnHeldReleasesTimeout, this);
    return true;
  }
  constexpr unsigned kShortcutModifiers =
      GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK;
  if (!(event->state & kShortcutModifiers))
  {
    mKeysAtPage.insert(key);
    if (const int code = NamedBackKeyCode(event->keyval))
    {
      // The page names these when it hands them back; the oldest unanswered ones are kept.
      if (mNamedPresses.size() >= kMaxNamedPresses)
      {
        gdk_event_free(mNamedPresses.front().event);
        mNamedPresses.erase(mNamedPresses.begin());
      }
      mNamedPresses.push_back({gdk_event_copy(reinterpret_cast<GdkEvent*>(event)), code});
    }
    return false;
  }
  ForwardKeyToHost(event);
  return true;
}

// A click on the page gives the keyboard to the plug (as native plug-in windows take it on a
// click), so the keys come here whatever window inside the host's had it: a GTK 2 host keeps
// it on a hidden window of its own, beside the plug-in's. The focus goes back to the host's
// window when the plug goes, and the host or the window manager takes it with the next click
// elsewhere.
void HelperWebView::TakeKeyboardFocus()
{
  GdkWindow* window = mPlug ? gtk_widget_get_window(mPlug) : nullptr;
  if (!window) return;
  GdkDisplay* display = gdk_display_get_default();
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(xdisplay, &focus, &revert);
  if (focus != GDK_WINDOW_XID(window)) mHostFocus = focus;
  // The server's current time, not the click's: a window manager that focused the host's
  // window for the same click with its own later time would otherwise have X drop this.
  XSetInputFocus(xdisplay, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
  mFocusTakenAt = g_get_monotonic_time();
  mFocusRetakes = 0;
  gdk_x11_display_error_trap_pop_ignored(display);
}

// The window manager answers the same click by focusing the host's window, and the host by
// focusing a window of its own; either may come after the plug took the keyboard. Shortly
// after a click, with the pointer still on the page, the plug takes it back (with the server's
// current time, so a late request stamped with the click's time no longer wins).
void HelperWebView::OnPlugLostKeyboard()
{
  GdkWindow* window = mPlug ? gtk_widget_get_window(mPlug) : nullptr;
  if (!window || mFocusRetakes >= kMaxFocusRetakes ||
      g_get_monotonic_time() - mFocusTakenAt > gint64{kFocusRetakeMs} * 1000)
    return;
  GdkDisplay* display = gdk_display_get_default();
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = -1, y = -1;
  unsigned buttons = 0;
  const bool onPage = XQueryPointer(xdisplay, GDK_WINDOW_XID(window), &root, &child, &rootX, &rootY,
                                    &x, &y, &buttons) &&
                      x >= 0 && y >= 0 && x < gdk_window_get_width(window) &&
                      y < gdk_window_get_height(window);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(xdisplay, &focus, &revert);
  if (onPage && focus != GDK_WINDOW_XID(window))
  {
    ++mFocusRetakes;
    mHostFocus = focus;
    XSetInputFocus(xdisplay, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

void HelperWebView::OnNamedKeyLeftByPage(int keyCode)
{
  for (auto it = mNamedPresses.begin(); it != mNamedPresses.end(); ++it)
    if (it->code == keyCode)
    {
      GdkEvent* press = it->event;
      // Earlier presses of the same key were taken by the page.
      for (auto older = mNamedPresses.begin(); older != it; ++older)
        if (older->code == keyCode) gdk_event_free(older->event);
      mNamedPresses.erase(std::remove_if(mNamedPresses.begin(), it + 1,
                                         [keyCode](const NamedPress& p)
                                         { return p.code == keyCode; }),
                          it + 1);
      OnPressLeftByPage(&press->key);
      gdk_event_free(press);
      return;
    }
}

void HelperWebView::OnPressLeftByPage(GdkEventKey* event)
{
  const unsigned key = event->hardware_keycode;
  mKeysAtPage.erase(key);
  ForwardKeyToHost(event);
  const auto held = mHeldReleases.find(key);
  if (held == mHeldReleases.end()) return;
  mKeysAtHost.erase(key);
  ForwardKeyToHost(&held->second.event->key);
  gdk_event_free(held->second.event);
  mHeldReleases.erase(held);
}

// A release still held after kHoldReleaseMs belongs to a press the page took: the page gets it.
void HelperWebView::ReleaseHeldKeys()
{
  mHeldSource = 0;
  const gint64 now = g_get_monotonic_time();
  for (auto it = mHeldReleases.begin(); it != mHeldReleases.end();)
  {
    if (now - it->second.since < gint64{kHoldReleaseMs} * 1000)
    {
      ++it;
      continue;
    }
    mKeysAtPage.erase(it->first);
    GiveToPage(it->second.event);
    it = mHeldReleases.erase(it);
  }
  if (!mHeldReleases.empty())
    mHeldSource = g_timeout_add(kHoldReleaseMs, OnHeldReleasesTimeout, this);
}

void HelperWebView::GiveToPage(GdkEvent* event)
{
  if (mView)
  {
    mReinjecting = true;
    gtk_widget_event(GTK_WIDGET(mView), event);
    mReinjecting = false;
  }
  gdk_event_free(event);
}

void HelperWebView::DropKeyState()
{
  if (mHeldSource) g_source_remove(mHeldSource);
  mHeldSource = 0;
  for (auto& [key, held] : mHeldReleases)
    gdk_event_free(held.event);
  mHeldReleases.clear();
  for (const NamedPress& press : mNamedPresses)
    gdk_event_free(press.event);
  mNamedPresses.clear();
  mKeysAtHost.clear();
  mKeysAtPage.clear();
}

// The plug-in's window may be gone already.
void HelperWebView::ForwardKeyToHost(GdkEventKey* event)
{
  if (event->type == GDK_KEY_PRESS) mKeysAtHost.insert(event->hardware_keycode);
  if (!mPluginWindow) return;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  // The X state carries the keyboard group in bits 13 and 14.
  const unsigned state = (event->state & 0x1fffu) | ((event->group & 3u) << 13);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  // While the plug holds the keyboard the host's window that had it before gets the key.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(xdisplay, &focus, &revert);
  GdkWindow* plug = mPlug ? gtk_widget_get_window(mPlug) : nullptr;
  const bool plugHasFocus = plug && focus == GDK_WINDOW_XID(plug);
  ::ForwardKeyToHost(xdisplay, mPluginWindow, plugHasFocus ? mHostFocus : focus, plugHasFocus,
                     event->type == GDK_KEY_PRESS, event->hardware_keycode, state, event->time);
  gdk_x11_display_error_trap_pop_ignored(display);
}

void HelperWebView::OnWebProcessTerminated()
{
  if (mView) webkit_web_view_reload(mView);
}

void HelperWebView::ServeSchemeRequest(void* data)
{
  MarkOpenStep("scheme-request");
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = ResolveSchemeRequest(mScheme, mWebRoot, uri ? uri : "");
  gchar* contents = nullptr;
  gsize size = 0;
  if (path.empty() || !g_file_get_contents(path.c_str(), &contents, &size, nullptr))
  {
    GInputStream* empty = g_memory_input_stream_new();
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(empty);
    return;
  }
  GBytes* bytes = g_bytes_new_take(contents, size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const char* type = SchemeContentType(path);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  char length[32];
  std::snprintf(length, sizeof length, "%lu", static_cast<unsigned long>(size));
  soup_message_headers_append(headers, "Content-Length", length);
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void HelperWebView::RunFileChooser(void* data)
{
  auto* request = WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(data));
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Open", mPlug ? GTK_WINDOW(mPlug) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog),
                                       webkit_file_chooser_request_get_select_multiple(request));
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), filter);
  g_signal_connect(dialog, "response", G_CALLBACK(OnFileChooserResponse), request);
  gtk_widget_show(dialog);
}
