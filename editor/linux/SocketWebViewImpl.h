#pragma once

#include "IWebViewImpl.h"
#include "RunLoopRegistry.h"
#include "SharedHelper.h"
#include "WireProtocol.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IWebView;
class WireReader;

// The plug-in's half of the out-of-process web view: every operation becomes a command to
// the helper process, and the helper's events and questions are read from the host run
// loop's file-descriptor callback, so every hook runs on the UI thread. Nothing here waits
// on the helper except the bounded hand-back of the window when the view closes. Every view of
// the process shares one helper (SharedHelper), each over a socket of its own. A helper
// that dies, stops answering pings or breaks the framing is killed (so every view using it
// hears of it); while the view is open a
// fresh one is started in its place a moment later and the owner's ready hook runs again (so
// the page is loaded anew), at most kMaxRestarts times a minute. Past that the view counts
// as closed until the next OpenWebView.
class SocketWebViewImpl final : public IWebViewImpl,
                                private IRunLoopEventHandler,
                                private IRunLoopTimerHandler,
                                private IRunLoopClient
{
public:
  static constexpr const char* kDefaultScheme = "brackle";
  static constexpr int kPingIntervalMs = 500;
  static constexpr int kHangTimeoutMs = 4000;
  static constexpr int kCloseTimeoutMs = 300;
  static constexpr int kRestartDelayMs = 1000;
  static constexpr int kMaxRestarts = 3; // within kRestartWindow
  static constexpr std::chrono::seconds kRestartWindow{60};

  explicit SocketWebViewImpl(IWebView& owner);
  ~SocketWebViewImpl() override;
  SocketWebViewImpl(const SocketWebViewImpl&) = delete;
  SocketWebViewImpl& operator=(const SocketWebViewImpl&) = delete;

  void* OpenWebView(void* parent, float x, float y, float w, float h, float scale) override;
  void CloseWebView() override;
  void HideWebView(bool hide) override;
  void LoadHTML(const char* html) override;
  void LoadURL(const char* url) override;
  void LoadFile(const char* fileName, const char* bundleID) override;
  void ReloadPageContent() override;
  void EvaluateJavaScript(const char* script, WebViewCompletion completion) override;
  void EnableInteraction(bool enable) override;
  void EnableScroll(bool enable) override;
  void SetWebViewBounds(float x, float y, float w, float h, float scale) override;
  void GetWebRoot(TextBuffer& path) const override;

  bool IsOpen() const { return mOpen; }
  bool IsLoading() const { return mLoading; }
  // The helper this view is connected to; -1 when none.
  pid_t HelperPid() const;
  // Times the helper was found dead, hung or talking nonsense.
  int HelperFailures() const { return mHelperFailures; }
  // Times a failed helper was replaced while the view was open.
  int HelperRestarts() const { return mHelperRestarts; }
  bool IsRestartPending() const { return mRestartPending; }
  // The scheme the page is served through: the owner's, or kDefaultScheme.
  std::string Scheme() const;

private:
  void OnFDIsSet(int fd) override;
  void OnTimer() override;
  void ServiceSocket();
  void ServiceTimer();
  void OnRunLoopChanged(IRunLoop* loop) override;

  bool EnsureHelper();
  bool IsConnected() const { return mConnection.socket >= 0; }
  void AttachToLoop(IRunLoop* loop);
  void DetachSocket();
  void DetachFromLoop();
  bool MayRestart();
  void RestartHelper();
  // False when nothing was sent: the frame was refused or the helper is gone.
  bool Send(WireWriter& writer);
  void Flush();
  bool ReadAvailable();
  void DispatchPending();
  void Dispatch(WireReader& reader);
  void HandleDownloadDestination(uint32_t id, const std::string& suggested);
  void StartLoad(WireWriter& writer);
  void HelperFailed();
  // keepTimer leaves the run-loop timer running, for a restart that is due.
  void EndHelper(int graceMs, bool keepTimer = false);
  void WaitForClosed();

  IWebView& mOwner;
  std::string mRootFolder;
  SharedHelper::Connection mConnection;
  FrameAssembler mIncoming;
  std::vector<uint8_t> mOutgoing;
  IRunLoop* mLoop = nullptr;
  bool mSocketRegistered = false;
  bool mTimerRegistered = false;
  bool mOpen = false;
  bool mHidden = false;
  bool mInteraction = true;
  // What the last OpenWebView was given, for a restart.
  struct OpenArgs
  {
    void* parent = nullptr;
    float x = 0, y = 0, w = 0, h = 0, scale = 1;
  } mOpenArgs;
  bool mRestartPending = false;
  std::chrono::steady_clock::time_point mRestartDue;
  std::vector<std::chrono::steady_clock::time_point> mRestartTimes;
  int mHelperRestarts = 0;
  bool mLoading = false;
  bool mClosedAcknowledged = false;
  int mHelperFailures = 0;
  // Bumped whenever the helper goes, so a dispatch loop notices it from inside a hook.
  uint32_t mGeneration = 0;
  uint32_t mNextScriptId = 1;
  std::map<uint32_t, WebViewCompletion> mCompletions;
  std::string mDownloadDestination;
  uint32_t mPingSequence = 0;
  bool mAwaitingPong = false;
  std::chrono::steady_clock::time_point mPingSentAt;
};
