#pragma once

#include "HelperChannel.h"
#include "NativeScope.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitDownload WebKitDownload;
typedef struct _GdkEventKey GdkEventKey;
typedef union _GdkEvent GdkEvent;

// One editor's WebKitGTK view embedded (GtkPlug) into the plug-in's X11 window, driven by the
// commands of its own channel; everything of one view lives here. Questions that need the plug-in's
// hooks (navigation, responses, download destinations) hold WebKit's decision until the answer
// comes back.
class HelperWebView
{
public:
  explicit HelperWebView(HelperChannel& channel);
  ~HelperWebView();
  HelperWebView(const HelperWebView&) = delete;
  HelperWebView& operator=(const HelperWebView&) = delete;

  void Handle(WireReader& reader);

  // Called from the GObject signal handlers.
  void OnLoadChanged(int event);
  void OnLoadFailed();
  void ReportIdleAfterRefusal();
  void OnScriptMessage(const char* json);
  void OnScriptDone(uint32_t id, uint32_t generation, bool wantsResult, bool failed,
                    const char* text);
  bool OnDecidePolicy(WebKitPolicyDecision* decision, int type);
  void OnNewWindow(const char* url);
  void OnDownloadStarted(WebKitDownload* download);
  bool OnDecideDestination(WebKitDownload* download, const char* suggested);
  void OnDownloadProgress(uint64_t bytes);
  void OnDownloadEnded(bool failed);
  void OnWebProcessTerminated();
  bool OnKeyArrived(GdkEventKey* event);
  void OnPressLeftByPage(GdkEventKey* event);
  void ReleaseHeldKeys();
  void OnNamedKeyLeftByPage(int keyCode);
  void TakeKeyboardFocus();
  void OnPlugLostKeyboard();
  void OnPlugConfigured(int width, int height);
  void VerifyBounds();
  void ServeSchemeRequest(void* request);
  void RunFileChooser(void* request);

private:
  void Open(WireReader& reader);
  void Close();
  void ApplyBounds();
  void ScheduleVerifyBounds();
  int WantedWidth() const;
  int WantedHeight() const;
  void ApplyInteraction();
  void ForwardKeyToHost(GdkEventKey* event);
  void DropKeyState();
  void GiveToPage(GdkEvent* event);
  void ReleasePendingDecisions();
  // The plug-in's script for the page of the next load: added for it, dropped once it ended.
  void SetPageStartScript(struct _WebKitUserContentManager* content, const std::string& source);
  void DropPageStartScript();
  bool StartSchemeDownload(WebKitPolicyDecision* decision);
  void FinishSchemeDownload(const std::string& source, const std::string& destination);

  HelperChannel& mChannel;
  uint64_t mSerial = 0;
  unsigned mRefusalIdle = 0;
  GtkWidget* mPlug = nullptr;
  unsigned long mPluginWindow = 0;
  // The window that had the keyboard before a click on the page gave it to the plug.
  unsigned long mHostFocus = 0;
  static constexpr unsigned kFocusRetakeMs = 2000;
  static constexpr int kMaxFocusRetakes = 3;
  int64_t mFocusTakenAt = 0;
  int mFocusRetakes = 0;
  // Hardware key codes whose press went to the host, or to the page, and whose release has
  // not come yet; releases waiting for the page's answer about their press.
  struct HeldRelease
  {
    GdkEvent* event = nullptr;
    int64_t since = 0;
  };
  static constexpr unsigned kHoldReleaseMs = 300;
  std::set<unsigned> mKeysAtHost;
  std::set<unsigned> mKeysAtPage;
  std::map<unsigned, HeldRelease> mHeldReleases;
  unsigned mHeldSource = 0;
  // Presses of keys the page names back when it leaves them, not yet answered, oldest first.
  struct NamedPress
  {
    GdkEvent* event;
    int code;
  };
  static constexpr size_t kMaxNamedPresses = 16;
  std::vector<NamedPress> mNamedPresses;
  bool mReinjecting = false;
  WebKitWebView* mView = nullptr;
  struct _WebKitUserScript* mPageStartScript = nullptr;
  std::string mPageStartSource;
  std::unique_ptr<NativeScope> mNativeScope;
  uint32_t mGeneration = 0;
  bool mLoadFailed = false;
  bool mInteraction = true;
  bool mHidden = false;
  static constexpr unsigned kVerifyBoundsDelayMs = 100;
  // The page's first picture is on screen well within this after its load has finished.
  static constexpr unsigned kThemeAfterPageMs = 250;
  static constexpr int kMaxBoundsRetries = 20;
  unsigned mVerifySource = 0;
  int mBoundsRetries = 0;
  float mX = 0, mY = 0, mWidth = 1, mHeight = 1, mZoom = 1;
  std::string mScheme;
  std::string mWebRoot;
  uint32_t mNextQuestion = 1;
  std::map<uint32_t, WebKitPolicyDecision*> mPendingDecisions;
  std::map<uint32_t, WebKitDownload*> mPendingDownloads;
  // Downloads of files of our own scheme waiting for their destination: id -> source file.
  std::map<uint32_t, std::string> mPendingSchemeDownloads;
};
