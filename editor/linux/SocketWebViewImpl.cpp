/*
 * Runs a web view in the shared helper: operations become wire frames, which Send queues and Flush
 * writes as far as the socket takes them. In the other direction the run loop calls OnFDIsSet,
 * which collects bytes in mIncoming and lets Dispatch turn whole frames into calls of the owner.
 * OnTimer checks that the helper lives and answers, and performs restarts. Failures meet in
 * HelperFailed, which may schedule a new helper. Sends and owner callbacks can end the connection
 * in the middle of a method, so loops compare mGeneration before they go on.
 */
#include "SocketWebViewImpl.h"

#include "IWebView.h"
#include "QueuedSend.h"
#include "SchemeFiles.h"
#include "ScriptErrorLog.h"
#include "UserScripts.h"
#include "WebPagePaths.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

namespace
{
// 16 MiB, or 16,777,216 bytes, of frames the helper has not taken yet.
constexpr size_t kMaxOutgoingBytes = 16u << 20;

// An empty path stays empty, so callers can still see that there is none. If the working folder
// cannot be read, the relative path comes back unchanged; HandleDownloadDestination therefore
// checks for the leading slash itself.
std::string AbsolutePath(const std::string& path)
{
  if (path.empty() || path[0] == '/') return path;
  char folder[4096];
  if (!::getcwd(folder, sizeof folder)) return path;
  return std::string(folder) + "/" + path;
}

void LogDropped(const char* what)
{
  ::syslog(LOG_USER | LOG_ERR, "Web view: %s is too large for the helper and was dropped", what);
}
} // namespace

SocketWebViewImpl::SocketWebViewImpl(IWebView& owner) : mOwner(owner)
{
  RunLoopRegistry::Get().AddClient(this);
}

SocketWebViewImpl::~SocketWebViewImpl()
{
  CloseWebView();
  // CloseWebView returns early when no view is open, so a connection held without one is let go
  // here.
  EndHelper(0);
  RunLoopRegistry::Get().RemoveClient(this);
}

std::string SocketWebViewImpl::Scheme() const
{
  const char* scheme = mOwner.GetCustomScheme();
  return scheme && scheme[0] ? scheme : kDefaultScheme;
}

pid_t SocketWebViewImpl::HelperPid() const
{
  return IsConnected() ? SharedHelper::Get().Pid() : -1;
}

bool SocketWebViewImpl::EnsureHelper()
{
  if (SharedHelper::Get().IsAlive(mConnection)) return true;
  // The timer stays: a restart runs from inside its tick.
  EndHelper(0, true);
  mConnection = SharedHelper::Get().Connect();
  if (!IsConnected()) return false;
  mIncoming = FrameAssembler();
  mOutgoing.clear();
  mAwaitingPong = false;
  AttachToLoop(RunLoopRegistry::Get().Current());
  return true;
}

// May be called repeatedly: the two flags keep the socket and the timer from being registered
// twice. A different loop, or none, first takes this object off the old one. While a restart is
// pending there is no socket, and the timer is registered alone.
void SocketWebViewImpl::AttachToLoop(IRunLoop* loop)
{
  if (loop != mLoop) DetachFromLoop();
  if (!loop) return;
  mLoop = loop;
  if (IsConnected() && !mSocketRegistered)
  {
    mLoop->RegisterEventHandler(this, mConnection.socket);
    mSocketRegistered = true;
  }
  if ((IsConnected() || mRestartPending) && !mTimerRegistered)
  {
    mLoop->RegisterTimer(this, kPingIntervalMs);
    mTimerRegistered = true;
  }
}

void SocketWebViewImpl::DetachSocket()
{
  if (mLoop && mSocketRegistered) mLoop->UnregisterEventHandler(this);
  mSocketRegistered = false;
}

void SocketWebViewImpl::DetachFromLoop()
{
  DetachSocket();
  if (mLoop && mTimerRegistered) mLoop->UnregisterTimer(this);
  mTimerRegistered = false;
  mLoop = nullptr;
}

void SocketWebViewImpl::OnRunLoopChanged(IRunLoop* loop)
{
  // Without a connection or a pending restart nothing needs a loop; EnsureHelper asks for the
  // current one when it connects.
  if (IsConnected() || mRestartPending) AttachToLoop(loop);
}

void SocketWebViewImpl::EndHelper(int graceMs, bool keepTimer)
{
  if (keepTimer)
    DetachSocket();
  else
    DetachFromLoop();
  // Tells the loops in WaitForClosed and DispatchPending, which remember the old number, that
  // their connection is over, even if a new one has been made since.
  if (IsConnected()) ++mGeneration;
  SharedHelper::Get().Disconnect(mConnection, graceMs);
  mIncoming = FrameAssembler();
  mOutgoing.clear();
  mCompletions.clear();
  mAwaitingPong = false;
  mOpen = false;
  mLoading = false;
}

void SocketWebViewImpl::HelperFailed()
{
  ++mHelperFailures;
  // Comes before EndHelper, which gives up the connection that names the helper to kill.
  SharedHelper::Get().Fail(mConnection);
  // Read now because EndHelper clears mOpen. A restart also needs a loop, since the timer's tick
  // carries it out.
  const bool wasOpen = mOpen;
  const bool restart = wasOpen && mLoop && MayRestart();
  EndHelper(0, restart);
  if (restart)
  {
    mRestartPending = true;
    mRestartDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRestartDelayMs);
  }
  else if (wasOpen)
  {
    ::syslog(LOG_USER | LOG_ERR,
             "Web view: the helper keeps failing; the editor stays empty until it is reopened");
  }
}

// A sliding window: restarts older than kRestartWindow are forgotten, and the answer is no once
// kMaxRestarts remain. The times are added by RestartHelper, so asking does not use up an attempt.
bool SocketWebViewImpl::MayRestart()
{
  const auto since = std::chrono::steady_clock::now() - kRestartWindow;
  std::erase_if(mRestartTimes, [&](auto at) { return at < since; });
  return static_cast<int>(mRestartTimes.size()) < kMaxRestarts;
}

// Called from the timer's tick: the view was open when its helper failed, so it is opened
// again as the host last opened it, and whatever the host changed since is applied again.
void SocketWebViewImpl::RestartHelper()
{
  mRestartPending = false;
  mRestartTimes.push_back(std::chrono::steady_clock::now());
  ++mHelperRestarts;
  ::syslog(LOG_USER | LOG_WARNING, "Web view: the helper failed; a new one is started");
  // Copied first, because OpenWebView overwrites mOpenArgs and sets the view back to visible and
  // interactive. For the same reason only the states that differ from these defaults are sent
  // afterwards.
  const OpenArgs args = mOpenArgs;
  const bool hidden = mHidden;
  const bool interaction = mInteraction;
  OpenWebView(args.parent, args.x, args.y, args.w, args.h, args.scale);
  if (!interaction) EnableInteraction(false);
  if (hidden) HideWebView(true);
}

void* SocketWebViewImpl::OpenWebView(void* parent, float x, float y, float w, float h, float scale)
{
  mRestartPending = false;
  if (mOpen) CloseWebView();
  mOpenArgs = {parent, x, y, w, h, scale};
  mHidden = false;
  mInteraction = true;
  if (EnsureHelper())
  {
    WireWriter open(WireOp::kOpen);
    // The parent is an X11 window id carried in a pointer, and such ids fit into 32 bits.
    open.U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)))
        .F32(x)
        .F32(y)
        .F32(w)
        .F32(h)
        .Bool(mOwner.IsOpaque())
        .Bool(mOwner.HasDevTools())
        .Str(Scheme())
        .U32(static_cast<uint32_t>(std::size(kEditorUserScripts)));
    // The count written just before tells the reader how many pairs of flag and source come ahead
    // of the start script.
    for (const UserScript& script : kEditorUserScripts)
      open.Bool(script.atDocumentStart).Str(script.source);
    // Given with the view, so the view's first page has it for certain: a script added once
    // the view exists may come too late for the page of a web process still starting.
    TextBuffer startScript;
    mOwner.GetPageStartScript(startScript);
    open.Str(startScript.Str());
    Send(open);
    // A send that failed the helper has already dropped the connection. As mOpen was still false
    // at that moment, HelperFailed scheduled no restart.
    mOpen = IsConnected();
    mLoading = false;
  }
  // Called even when no helper could be started; the page commands the owner then gives return
  // early because mOpen is false.
  mOwner.OnWebViewReady();
  return parent;
}

void SocketWebViewImpl::CloseWebView()
{
  mRestartPending = false;
  if (!mOpen)
  {
    // A restart that was pending may have left the timer registered.
    if (!IsConnected()) DetachFromLoop();
    return;
  }
  WireWriter close(WireOp::kClose);
  Send(close);
  WaitForClosed();
  // The helper drops the view as soon as its end of the socket closes, and leaves with its last
  // view.
  EndHelper(kCloseTimeoutMs);
}

// The host destroys its window right after the editor is removed, so the helper must have
// let go of it by then; the wait is bounded and reads nothing but the acknowledgement.
void SocketWebViewImpl::WaitForClosed()
{
  mClosedAcknowledged = false;
  const uint32_t generation = mGeneration;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseTimeoutMs);
  while (IsConnected() && generation == mGeneration && !mClosedAcknowledged)
  {
    Flush();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{mConnection.socket, POLLIN, 0};
    // A timeout and an interrupted wait both go round again, where the deadline check ends the
    // loop.
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    if (!ReadAvailable()) break;
    std::vector<uint8_t> body;
    // Other frames are taken out and discarded without Dispatch, so the owner gets no page
    // messages while it closes the view.
    while (!mClosedAcknowledged && mIncoming.Next(body))
    {
      WireReader reader(body.data(), body.size());
      mClosedAcknowledged = reader.Ok() && reader.Op() == WireOp::kClosed;
    }
  }
}

void SocketWebViewImpl::HideWebView(bool hide)
{
  // Stored even without an open view: if the host hides the editor while a restart is pending,
  // RestartHelper applies it to the new view.
  mHidden = hide;
  if (!mOpen) return;
  WireWriter writer(WireOp::kHide);
  writer.Bool(hide);
  Send(writer);
}

void SocketWebViewImpl::StartLoad(WireWriter& writer)
{
  if (!mOpen) return;
  if (writer.Refused())
  {
    LogDropped("the page");
    return;
  }
  // From here until kLoadFinished or kLoadFailed arrives, EvaluateJavaScript drops scripts.
  mLoading = true;
  TextBuffer startScript;
  mOwner.GetPageStartScript(startScript);
  if (startScript.GetLength() > 0)
  {
    // Sent ahead of the load command, so the helper has it before the page begins. One too large
    // for a frame is left out and the page loads without it. Should this send fail the helper, the
    // Send below finds no connection and returns.
    WireWriter start(WireOp::kPageStartScript);
    start.Str(startScript.Str());
    if (!start.Refused()) Send(start);
  }
  Send(writer);
}

void SocketWebViewImpl::LoadHTML(const char* html)
{
  WireWriter writer(WireOp::kLoadHTML);
  writer.Str(html);
  StartLoad(writer);
}

void SocketWebViewImpl::LoadURL(const char* url)
{
  WireWriter writer(WireOp::kLoadURL);
  writer.Str(url);
  StartLoad(writer);
}

// The page is served by the scheme handler from its own folder; plain file loading would
// let the page read any file on the machine.
void SocketWebViewImpl::LoadFile(const char* fileName, const char* bundleID)
{
  // With an empty bundleID, "index.html" and the working folder "/opt/app", the path is
  // "/opt/app/index.html", the root "/opt/app" and the URL the scheme, a colon and that path. The
  // root is kept even when no view is open, so GetWebRoot can answer.
  const std::string fullPath = AbsolutePath(ResolvePagePath(fileName, bundleID));
  mRootFolder = PageRootFolder(fullPath);
  WireWriter writer(WireOp::kLoadPage);
  writer.Str(SchemeURLForPath(Scheme(), fullPath)).Str(mRootFolder);
  StartLoad(writer);
}

void SocketWebViewImpl::ReloadPageContent()
{
  WireWriter writer(WireOp::kReload);
  StartLoad(writer);
}

void SocketWebViewImpl::EvaluateJavaScript(const char* script, WebViewCompletion completion)
{
  // Scripts are not queued during a load; the start script and OnWebContentLoaded bring the new
  // page up to date.
  if (!mOpen || mLoading || !script) return;
  const uint32_t id = mNextScriptId++;
  const bool wantsResult = static_cast<bool>(completion);
  WireWriter writer(WireOp::kEvaluate);
  writer.U32(id).Bool(wantsResult).Str(script);
  if (writer.Refused())
  {
    // Answered as a script without a result, so no completion waits for ever.
    LogDropped("a script");
    if (wantsResult) completion(nullptr);
    return;
  }
  // Stored before the send: if Send fails the helper, EndHelper clears this entry with the others.
  if (wantsResult) mCompletions.emplace(id, std::move(completion));
  Send(writer);
}

void SocketWebViewImpl::EnableInteraction(bool enable)
{
  mInteraction = enable;
  if (!mOpen) return;
  WireWriter writer(WireOp::kEnableInteraction);
  writer.Bool(enable);
  Send(writer);
}

// Scrolling stays as the page sets it, as on the other platforms.
void SocketWebViewImpl::EnableScroll(bool) {}

void SocketWebViewImpl::SetWebViewBounds(float x, float y, float w, float h, float scale)
{
  if (!mOpen) return;
  WireWriter writer(WireOp::kSetBounds);
  writer.F32(x).F32(y).F32(w).F32(h).F32(scale);
  Send(writer);
}

void SocketWebViewImpl::GetWebRoot(TextBuffer& path) const
{
  path.Set(mRootFolder.c_str());
}

// True means the frame was queued, not that it arrived. The Flush at the end may itself have
// failed the helper, so a caller that must know asks IsConnected, as OpenWebView does.
bool SocketWebViewImpl::Send(WireWriter& writer)
{
  if (writer.Refused())
  {
    LogDropped("a command");
    return false;
  }
  if (!IsConnected()) return false;
  const std::vector<uint8_t>& frame = writer.Frame();
  // With 16,777,000 bytes waiting, a frame of 216 bytes just fits, while one of 217 counts as a
  // failed helper.
  if (mOutgoing.size() + frame.size() > kMaxOutgoingBytes)
  {
    // The helper has stopped reading for a long time.
    HelperFailed();
    return false;
  }
  // Appended behind any half-sent frame, so frames stay whole and in order.
  mOutgoing.insert(mOutgoing.end(), frame.begin(), frame.end());
  Flush();
  return true;
}

// Bytes the socket does not take stay queued for a later call, at the latest the next working tick
// of the timer. No wait for writability is registered.
void SocketWebViewImpl::Flush()
{
  if (IsConnected() && !SendQueued(mConnection.socket, mOutgoing)) HelperFailed();
}

// Reads whatever the socket holds without waiting. False when the helper has gone.
bool SocketWebViewImpl::ReadAvailable()
{
  uint8_t buffer[65536];
  for (;;)
  {
    const ssize_t n = ::recv(mConnection.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
    {
      mIncoming.Append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The usual way out: the socket is empty for now.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Also reached with n == 0, which means that the helper closed its end.
    HelperFailed();
    return false;
  }
  if (mIncoming.IsBroken())
  {
    HelperFailed();
    return false;
  }
  return true;
}

// Both run-loop entries keep every failure here: a helper conversation that cannot go on
// counts as a failed helper.
void SocketWebViewImpl::OnFDIsSet(int)
{
  try
  {
    ServiceSocket();
  }
  catch (...)
  {
    HelperFailed();
  }
}

void SocketWebViewImpl::OnTimer()
{
  try
  {
    ServiceTimer();
  }
  catch (...)
  {
    HelperFailed();
  }
}

void SocketWebViewImpl::ServiceSocket()
{
  // ReadAvailable has already handled the failure when it returns false, so nothing may touch the
  // connection after that.
  if (!IsConnected() || !ReadAvailable()) return;
  DispatchPending();
  Flush();
}

void SocketWebViewImpl::DispatchPending()
{
  // A callback run by Dispatch may close or reopen the view, which replaces mIncoming. The changed
  // number stops the loop, and the check below then leaves the new connection alone.
  const uint32_t generation = mGeneration;
  std::vector<uint8_t> body;
  while (generation == mGeneration && mIncoming.Next(body))
  {
    WireReader reader(body.data(), body.size());
    Dispatch(reader);
  }
  if (generation == mGeneration && mIncoming.IsBroken()) HelperFailed();
}

void SocketWebViewImpl::ServiceTimer()
{
  if (!IsConnected())
  {
    if (!mRestartPending)
      DetachFromLoop(); // a restart whose helper did not start: nothing left to tick for
    else if (std::chrono::steady_clock::now() >= mRestartDue)
      RestartHelper();
    return;
  }
  if (!SharedHelper::Get().IsAlive(mConnection))
  {
    HelperFailed();
    return;
  }
  Flush();
  const auto now = std::chrono::steady_clock::now();
  if (mAwaitingPong)
  {
    // No further ping is sent while one is unanswered, so mPingSentAt keeps the time of the ping
    // being waited for and the delay is measured in full.
    if (now - mPingSentAt > std::chrono::milliseconds(kHangTimeoutMs)) HelperFailed();
    return;
  }
  // Set before the send, because a send that fails the helper clears the flag again.
  mAwaitingPong = true;
  mPingSentAt = now;
  WireWriter ping(WireOp::kPing);
  ping.U32(++mPingSequence);
  Send(ping);
}

void SocketWebViewImpl::HandleDownloadDestination(uint32_t id, const std::string& suggested)
{
  TextBuffer localPath;
  mOwner.OnGetLocalDownloadPathForFile(suggested.c_str(), localPath);
  // No path is no destination: the download is cancelled, never written to the host's
  // working folder.
  mDownloadDestination = AbsolutePath(localPath.Str());
  if (mDownloadDestination.empty() || mDownloadDestination[0] != '/')
  {
    ::syslog(LOG_USER | LOG_ERR, "Web view: no folder for the download; it is cancelled");
    mDownloadDestination.clear();
  }
  WireWriter reply = DestinationReply(id, mDownloadDestination);
  Send(reply);
}

// Cases that call the owner act only when every field could be read and nothing is left over; a
// frame that is too short or too long is skipped without failing the helper. Unknown operations
// are ignored as well.
void SocketWebViewImpl::Dispatch(WireReader& reader)
{
  uint32_t id = 0;
  std::string text, other;
  bool flag = false;
  switch (reader.Op())
  {
  case WireOp::kLoadFinished:
    if (reader.AtEnd())
    {
      // Must be cleared first, or the scripts the owner sends from OnWebContentLoaded would be
      // dropped.
      mLoading = false;
      mOwner.OnWebContentLoaded();
    }
    break;
  case WireOp::kLoadFailed:
    // No page to tell about, but no load either: scripts are no longer held back.
    if (reader.AtEnd()) mLoading = false;
    break;
  case WireOp::kMessage:
    if (reader.Str(text) && reader.AtEnd()) mOwner.OnMessageFromWebView(text.c_str());
    break;
  case WireOp::kScriptResult:
    if (reader.U32(id) && reader.Bool(flag) && reader.Str(text) && reader.AtEnd())
    {
      const auto it = mCompletions.find(id);
      if (it == mCompletions.end()) break;
      // Taken out of the map before the call: the completion may evaluate another script or close
      // the view, and either changes mCompletions under the iterator.
      WebViewCompletion completion = std::move(it->second);
      mCompletions.erase(it);
      // A null pointer stands for no result, which keeps it apart from an empty text.
      completion(flag ? text.c_str() : nullptr);
    }
    break;
  case WireOp::kScriptError:
    if (reader.U32(id) && reader.Str(text) && reader.AtEnd())
    {
      mCompletions.erase(id);
      LogScriptError(text.c_str());
    }
    break;
  case WireOp::kAskNavigation:
    if (reader.U32(id) && reader.Str(text) && reader.AtEnd())
    {
      const bool allow = mOwner.OnCanNavigateToURL(text.c_str());
      WireWriter reply(WireOp::kPolicyReply);
      reply.U32(id).U32(static_cast<uint32_t>(allow ? WirePolicy::kAllow : WirePolicy::kCancel));
      Send(reply);
    }
    break;
  case WireOp::kAskResponse:
    if (reader.U32(id) && reader.Str(text) && reader.Str(other) && reader.AtEnd())
    {
      // A refused URL is cancelled without asking about the type. With the default hooks, which
      // answer true and then false, the response is shown; a type the owner accepts for download
      // gives kDownload instead.
      WirePolicy policy = WirePolicy::kCancel;
      if (mOwner.OnCanNavigateToURL(text.c_str()))
        policy = mOwner.OnCanDownloadMIMEType(other.c_str()) ? WirePolicy::kDownload
                                                             : WirePolicy::kAllow;
      WireWriter reply(WireOp::kPolicyReply);
      reply.U32(id).U32(static_cast<uint32_t>(policy));
      Send(reply);
    }
    break;
  case WireOp::kAskDestination:
    if (reader.U32(id) && reader.Str(text) && reader.AtEnd()) HandleDownloadDestination(id, text);
    break;
  case WireOp::kDownloadProgress:
  {
    uint64_t bytes = 0;
    if (reader.U64(bytes) && reader.AtEnd()) mOwner.OnReceivedData(static_cast<size_t>(bytes), 0);
    break;
  }
  case WireOp::kDownloadFinished:
    if (reader.AtEnd())
    {
      // Moved out and cleared before the call, so the owner's callback runs with no destination
      // left over from this download.
      const std::string path = std::move(mDownloadDestination);
      mDownloadDestination.clear();
      mOwner.OnDownloadedFile(path.c_str());
    }
    break;
  case WireOp::kDownloadFailed:
    if (reader.AtEnd())
    {
      const std::string url =
          mDownloadDestination.empty() ? std::string() : FileURLForPath(mDownloadDestination);
      mDownloadDestination.clear();
      mOwner.OnFailedToDownloadFile(url.c_str());
    }
    break;
  case WireOp::kPong:
    // Only the answer to the latest ping counts: with mPingSequence at 8, a pong of 7 leaves the
    // view waiting.
    if (reader.U32(id) && reader.AtEnd() && id == mPingSequence) mAwaitingPong = false;
    break;
  case WireOp::kClosed:
    mClosedAcknowledged = true;
    break;
  default:
    break;
  }
}

std::unique_ptr<IWebViewImpl> CreateWebViewImpl(IWebView& owner)
{
  return std::make_unique<SocketWebViewImpl>(owner);
}
