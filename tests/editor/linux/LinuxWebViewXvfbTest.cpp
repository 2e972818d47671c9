// The out-of-process web view against a real X server (Xvfb in CI): the helper embeds the
// page into our X11 window, messages travel both ways, the editor closes and reopens, and a
// dead or hung helper is replaced. This process itself never maps GTK or WebKit.
#include "PollRunLoop.h"
#include "SchemeFiles.h"
#include "ScriptErrorLog.h"
#include "SocketWebViewImpl.h"
#include "WebViewEditorDelegate.h"
#include "XvfbEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

using namespace std::chrono_literals;

namespace
{
bool ProcessExists(pid_t pid)
{
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

bool NoneExists(const std::set<pid_t>& pids)
{
  for (pid_t pid : pids)
    if (ProcessExists(pid)) return false;
  return true;
}

void WriteScreenshot(const std::vector<uint32_t>& pixels, int width, int height,
                     const std::string& path)
{
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (uint32_t pixel : pixels)
  {
    const char rgb[3] = {static_cast<char>((pixel >> 16) & 255),
                         static_cast<char>((pixel >> 8) & 255), static_cast<char>(pixel & 255)};
    out.write(rgb, 3);
  }
}

// Serves one fixed file over HTTP on the loopback interface, for the download path
// (WebKit turns only network responses into downloads, not those of a custom scheme).
class OneFileServer
{
public:
  OneFileServer()
  {
    mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    ::listen(mSocket, 4);
    mThread = std::thread(
        [this]
        {
          for (;;)
          {
            const int client = ::accept(mSocket, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            (void)!::recv(client, request, sizeof request, 0);
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                                      "Content-Length: 10\r\nConnection: close\r\n\r\n0123456789";
            (void)!::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
          }
        });
  }
  ~OneFileServer()
  {
    ::shutdown(mSocket, SHUT_RDWR);
    ::close(mSocket);
    mThread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/archive.zip"; }

private:
  int mSocket = -1;
  int mPort = 0;
  std::thread mThread;
};

// This process ran the helper, embedded its page and talked to it: none of the toolkit's
// libraries may be mapped here.
void ExpectNoToolkitMapped()
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    for (const char* library : {"libgtk", "libgdk", "libwebkit", "libjavascriptcore"})
      EXPECT_EQ(line.find(library), std::string::npos) << line;
}

class LinuxWebViewXvfb : public ::testing::Test
{
protected:
  // One connection held for the whole suite: an X server whose last client leaves resets,
  // and drops the connections made meanwhile (the next test's host window).
  static void SetUpTestSuite()
  {
    SetWebViewHelperPath(BRACKLE_TEST_HELPER);
    sKeepAlive = xcb_connect(nullptr, nullptr);
  }
  static void TearDownTestSuite()
  {
    if (sKeepAlive) xcb_disconnect(sKeepAlive);
    sKeepAlive = nullptr;
  }
  static inline xcb_connection_t* sKeepAlive = nullptr;

  void SetUp() override
  {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (run under xvfb-run)";
    ASSERT_TRUE(mHost.IsValid()) << "the host window's X connection failed";
    // A web folder whose name needs escaping in a URL.
    mFolder = fs::temp_directory_path() / ("brackle web #1 %41 " + std::to_string(::getpid()));
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    fs::copy(BRACKLE_TEST_WEB_DIR, mFolder / "web", fs::copy_options::recursive);
    std::ofstream(mFolder / "secret.txt") << "outside";
    mEditor.mPage = (mFolder / "web" / "index.html").string();
  }
  void TearDown() override
  {
    mEditor.CloseWindow();
    fs::remove_all(mFolder);
  }

  bool WaitLoaded(int loads) { return WaitLoaded(mEditor, loads); }
  bool WaitLoaded(TestEditor& editor, int loads)
  {
    return mLoop.RunUntil([&] { return editor.mLoads >= loads && !editor.mSocket->IsLoading(); },
                          15s);
  }

  // Evaluates a script and waits for its completion text. The helper drops scripts while its
  // page is loading (a navigation the page started counts as loading until WebKit has settled
  // it) and answers them with no result, so a script without a result is sent again.
  std::string Evaluate(const char* script) { return Evaluate(mEditor, script); }
  std::string Evaluate(TestEditor& editor, const char* script)
  {
    auto result = std::make_shared<std::optional<std::string>>();
    for (int attempt = 0; attempt < 20 && !*result; ++attempt)
    {
      auto answered = std::make_shared<bool>(false);
      editor.EvaluateJavaScript(script,
                                [result, answered](const char* text)
                                {
                                  *answered = true;
                                  if (text && !*result) *result = text;
                                });
      mLoop.RunUntil([&] { return *answered; }, 250ms);
      if (!*result && *answered) mLoop.RunUntil([] { return false; }, 50ms);
    }
    return result->value_or("<none>");
  }

  // Starts a navigation from the page, as a click on a link would. Right after a download
  // WebKit is still winding up the navigation that became it, and the helper drops scripts
  // until then: the script is sent again until it has run.
  void NavigateFromPage(const std::string& url)
  {
    EXPECT_EQ(Evaluate(("location.href = '" + url + "'").c_str()), url);
  }

  PollRunLoop mLoop;
  RunLoopOffer mOffer{&mLoop};
  HostWindow mHost;
  TestEditor mEditor;
  fs::path mFolder;
};

TEST_F(LinuxWebViewXvfb, PageLoadsAndMessagesTravelBothWays)
{
  ASSERT_NE(mEditor.OpenWindow(mHost.Handle()), nullptr);
  EXPECT_EQ(mEditor.mInitRuns, 2);
  ASSERT_TRUE(WaitLoaded(1));
  const pid_t helper = mEditor.mSocket->HelperPid();
  ASSERT_GT(helper, 0);

  // The page got the parameter document and built one control per parameter.
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");
  EXPECT_EQ(Evaluate("location.protocol"), "brackle:");
  TextBuffer root;
  mEditor.GetWebRoot(root);
  EXPECT_EQ(std::string(root.Get()), (mFolder / "web").string());

  // Script evaluated -> page posts -> JSON back through the "callback" channel.
  mEditor.EvaluateJavaScript("IPlugSendMsg({'msg': 'probe', 'n': 42, 'list': [1, 2]})");
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.HasMessage("\"probe\""); }, 5s));
  EXPECT_TRUE(mEditor.HasMessage("\"n\": 42"));
  // Non-object bodies are not messages.
  mEditor.EvaluateJavaScript("IPlugSendMsg('text'); IPlugSendMsg({'msg': 'after'})");
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.HasMessage("after"); }, 5s));
  for (const std::string& m : mEditor.mMessages)
    EXPECT_NE(m, "\"text\"");

  // The page's own scope polling reaches the plug-in and the replies reach the page.
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.mScopePolls >= 5; }, 5s));

  // Script errors are logged, not answered.
  std::vector<std::string> errors;
  SetScriptErrorWatcher([&](const char* text) { errors.emplace_back(text); });
  mEditor.EvaluateJavaScript("noSuchFunction()");
  ASSERT_TRUE(mLoop.RunUntil([&] { return !errors.empty(); }, 5s));
  EXPECT_NE(errors[0].find("noSuchFunction"), std::string::npos) << errors[0];
  SetScriptErrorWatcher(nullptr);

  // The page draws into our window: a screenshot that is not blank.
  mLoop.RunFor(500ms);
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = mHost.Capture(width, height);
  ASSERT_FALSE(pixels.empty());
  std::set<uint32_t> colours(pixels.begin(), pixels.end());
  WriteScreenshot(pixels, width, height, BRACKLE_TEST_ARTEFACT_DIR "/linuxweb-editor.ppm");
  EXPECT_GT(colours.size(), 50u) << "the editor window looks blank";

  // Parent resize reaches our window and the helper's plug.
  mEditor.OnParentWindowResize(800, 500);
  int w = 0, h = 0;
  EXPECT_TRUE(mLoop.RunUntil([&] { return mHost.EmbeddedSize(w, h) && w == 800 && h == 500; }, 3s))
      << w << "x" << h;
  ExpectNoToolkitMapped();
}

// The page the plug-in loads runs the start script once its document is read, before it reports
// loaded: the first page of a web process just started too, every load the plug-in starts,
// and no page the page itself navigates to.
TEST_F(LinuxWebViewXvfb, StartScriptRunsInEveryPageThePluginLoadsBeforeItIsLoaded)
{
  mEditor.mStartProbe =
      "window.startRuns = (window.startRuns || 0) + 1;"
      "window.knobsAtStart = document.getElementById('controls').children.length;"
      "window.mixAtStart = editor.knobs.get(3).element.getAttribute('aria-valuenow');"
      "addEventListener('load', () => { window.knobsAtLoad = "
      "document.getElementById('controls').children.length; });";
  mEditor.GetParam(3)->Set(80.0);
  ASSERT_NE(mEditor.OpenWindow(mHost.Handle()), nullptr);
  ASSERT_TRUE(WaitLoaded(1));
  EXPECT_EQ(Evaluate("window.startRuns"), "1");
  EXPECT_EQ(Evaluate("window.knobsAtStart"), "5") << "built from the start script's document";
  EXPECT_EQ(Evaluate("window.knobsAtLoad"), "5");
  const std::string mix = Evaluate("window.mixAtStart");
  EXPECT_NE(mix.find("80"), std::string::npos) << mix << ": the start script's values";
  EXPECT_EQ(Evaluate("editor.knobs.get(3).element.getAttribute('aria-valuenow')"), mix);

  mEditor.ReloadPageContent();
  ASSERT_TRUE(WaitLoaded(2));
  EXPECT_EQ(Evaluate("window.startRuns"), "1");
  EXPECT_EQ(Evaluate("window.knobsAtLoad"), "5");

  const std::string page = Evaluate("location.href");
  NavigateFromPage(page);
  ASSERT_TRUE(WaitLoaded(3));
  EXPECT_EQ(Evaluate("String(window.startRuns)"), "undefined") << "the script outlived its load";
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");
}

TEST_F(LinuxWebViewXvfb, SchemeServesOnlyTheWebFolder)
{
  mEditor.OpenWindow(mHost.Handle());
  ASSERT_TRUE(WaitLoaded(1));
  const std::string web = (mFolder / "web").string();
  const std::string inside = SchemeURLForPath("brackle", web + "/js/bytes.js");
  const std::string outside = SchemeURLForPath("brackle", (mFolder / "secret.txt").string());
  const std::string dotted = SchemeURLForPath("brackle", web) + "/%2E%2E/secret.txt";
  const std::string script =
      "(function(){ const urls = ['" + inside + "', '" + outside + "', '" + dotted +
      "']; urls.forEach(function(u, i) { const s = document.createElement('script'); s.src = u; "
      "s.onload = function() { IPlugSendMsg({'msg': 'res', 'i': i, 'ok': true}); }; "
      "s.onerror = function() { IPlugSendMsg({'msg': 'res', 'i': i, 'ok': false}); }; "
      "document.head.appendChild(s); }); })()";
  mEditor.EvaluateJavaScript(script.c_str());
  ASSERT_TRUE(mLoop.RunUntil(
      [&]
      {
        int n = 0;
        for (const std::string& m : mEditor.mMessages)
          n += m.find("\"res\"") != std::string::npos;
        return n == 3;
      },
      5s));
  EXPECT_TRUE(mEditor.HasMessage("\"i\": 0,\n  \"msg\": \"res\",\n  \"ok\": true") ||
              mEditor.HasMessage("\"ok\": true"));
  for (const std::string& m : mEditor.mMessages)
  {
    if (m.find("\"res\"") != std::string::npos && m.find("\"ok\": true") != std::string::npos)
    {
      EXPECT_NE(m.find("\"i\": 0"), std::string::npos) << m;
    }
  }
}

TEST_F(LinuxWebViewXvfb, NavigationAndDownloadsAskThePlugin)
{
  mEditor.OpenWindow(mHost.Handle());
  ASSERT_TRUE(WaitLoaded(1));
  const std::string web = (mFolder / "web").string();

  // A refused URL is not shown: the page stays.
  mEditor.mNavigations.clear();
  const std::string forbidden = SchemeURLForPath("brackle", web + "/forbidden.html");
  NavigateFromPage(forbidden);
  ASSERT_TRUE(mLoop.RunUntil([&] { return !mEditor.mNavigations.empty(); }, 5s));
  mLoop.RunFor(300ms);
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");

  // A load the plug-in itself starts and its own hook refuses ends the loading state, so
  // scripts are not held back for ever.
  const size_t asked = mEditor.mNavigations.size();
  mEditor.LoadURL(forbidden.c_str());
  EXPECT_TRUE(mEditor.mSocket->IsLoading());
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.mNavigations.size() > asked; }, 5s));
  EXPECT_TRUE(mLoop.RunUntil([&] { return !mEditor.mSocket->IsLoading(); }, 5s));
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");

  // A response the plug-in wants downloaded lands where OnGetLocalDownloadPathForFile says,
  // whether it comes from the network or from the page's own scheme (which WebKit itself
  // never turns into a download).
  OneFileServer server;
  std::ofstream(mFolder / "web" / "data.bin") << "0123456789";
  for (const std::string& url : {server.Url(), SchemeURLForPath("brackle", web + "/data.bin")})
  {
    mEditor.mDownloaded.clear();
    mEditor.mFailedDownloads.clear();
    mEditor.mReceived = 0;
    NavigateFromPage(url);
    ASSERT_TRUE(mLoop.RunUntil(
        [&] { return !mEditor.mDownloaded.empty() || !mEditor.mFailedDownloads.empty(); }, 10s))
        << url << ": navigations: " << mEditor.mNavigations.size() << " last "
        << mEditor.mNavigations.back() << " received " << mEditor.mReceived;
    ASSERT_EQ(mEditor.mDownloaded.size(), 1u) << url;
    std::ifstream file(mEditor.mDownloaded[0]);
    std::string contents;
    std::getline(file, contents);
    EXPECT_EQ(contents, "0123456789") << url;
    EXPECT_EQ(mEditor.mReceived, 10u) << url;
    fs::remove_all(fs::path(mEditor.mDownloaded[0]).parent_path());
  }
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5")
      << "a download leaves the page where it was";

  // A file of the scheme outside the web folder is not downloaded, and the plug-in hears so.
  mEditor.mDownloaded.clear();
  const std::string outside = SchemeURLForPath("brackle", (mFolder / "secret.txt").string());
  NavigateFromPage(outside);
  EXPECT_TRUE(mLoop.RunUntil([&] { return !mEditor.mFailedDownloads.empty(); }, 5s));
  EXPECT_TRUE(mEditor.mDownloaded.empty());
}

TEST_F(LinuxWebViewXvfb, CloseEndsTheHelperAndReopenWorks)
{
  mEditor.OpenWindow(mHost.Handle());
  ASSERT_TRUE(WaitLoaded(1));
  const pid_t first = mEditor.mSocket->HelperPid();
  mLoop.RunFor(300ms);
  const std::set<pid_t> family = DescendantsOf(first);
  EXPECT_FALSE(family.empty()) << "WebKit's processes run below the helper";

  mEditor.CloseWindow();
  EXPECT_FALSE(mEditor.mSocket->IsOpen());
  EXPECT_FALSE(ProcessExists(first));
  EXPECT_TRUE(mLoop.RunUntil([&] { return NoneExists(family); }, 5s))
      << "a process of the helper outlived it";
  // Scripts while closed are dropped.
  mEditor.EvaluateJavaScript("IPlugSendMsg({'msg': 'while-closed'})");

  const int loads = mEditor.mLoads;
  ASSERT_NE(mEditor.OpenWindow(mHost.Handle()), nullptr);
  ASSERT_TRUE(WaitLoaded(loads + 1));
  EXPECT_NE(mEditor.mSocket->HelperPid(), first);
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");
  mEditor.EvaluateJavaScript("IPlugSendMsg({'msg': 'reopened'})");
  EXPECT_TRUE(mLoop.RunUntil([&] { return mEditor.HasMessage("reopened"); }, 5s));
  EXPECT_FALSE(mEditor.HasMessage("while-closed"));
  ExpectNoToolkitMapped();
}

// The environment a process started with.
std::vector<std::string> StartEnvironment(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::vector<std::string> entries;
  for (std::string entry; std::getline(in, entry, '\0');)
    entries.push_back(entry);
  return entries;
}

bool SetsAny(const std::vector<std::string>& environment, std::initializer_list<const char*> names)
{
  for (const std::string& entry : environment)
    for (const char* name : names)
      if (entry.compare(0, std::strlen(name) + 1, std::string(name) + "=") == 0) return true;
  return false;
}

// The helper runs WebKit's heap as the system allocator; WebKit's processes below it start
// without that setting and keep WebKit's own.
TEST_F(LinuxWebViewXvfb, OnlyTheHelperRunsTheSystemAllocator)
{
  mEditor.OpenWindow(mHost.Handle());
  ASSERT_TRUE(WaitLoaded(1));
  const pid_t helper = mEditor.mSocket->HelperPid();
  const std::vector<std::string> own = StartEnvironment(helper);
  EXPECT_NE(std::find(own.begin(), own.end(), "Malloc=1"), own.end());
  int started = 0;
  for (pid_t pid : DescendantsOf(helper))
  {
    const std::vector<std::string> environment = StartEnvironment(pid);
    if (environment.empty()) continue;
    ++started;
    EXPECT_FALSE(SetsAny(environment, {"Malloc", "BRACKLE_HELPER_ONLY_HEAP"})) << "process " << pid;
  }
  EXPECT_GE(started, 2) << "a web process and a network process";
}

// A dead or hung helper is replaced while the editor is open: the page comes back with its
// controls and the state the host set; after kMaxRestarts replacements in a minute the view
// stays closed, and the host can still open it again.
TEST_F(LinuxWebViewXvfb, DeadOrHungHelperIsReplacedWhileOpen)
{
  mEditor.OpenWindow(mHost.Handle());
  ASSERT_TRUE(WaitLoaded(1));
  mEditor.HideWebView(true);
  const pid_t killed = mEditor.mSocket->HelperPid();
  ::kill(killed, SIGKILL);
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.mSocket->HelperFailures() == 1; }, 5s));
  EXPECT_FALSE(mEditor.mSocket->IsOpen());
  EXPECT_TRUE(mEditor.mSocket->IsRestartPending());
  mEditor.EvaluateJavaScript("1"); // dropped while no helper runs
  ASSERT_TRUE(WaitLoaded(2));
  EXPECT_EQ(mEditor.mSocket->HelperRestarts(), 1);
  EXPECT_TRUE(mEditor.mSocket->IsOpen());
  EXPECT_NE(mEditor.mSocket->HelperPid(), killed);
  EXPECT_FALSE(ProcessExists(killed));
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");
  EXPECT_TRUE(
      mLoop.RunUntil([&] { return mHost.EmbeddedWindow() != 0 && !mHost.EmbeddedIsMapped(); }, 2s))
      << "the new helper's view is not hidden as the host left it";
  mEditor.HideWebView(false);
  EXPECT_TRUE(mLoop.RunUntil([&] { return mHost.EmbeddedIsMapped(); }, 2s));

  // A helper that stops answering is killed after the hang timeout, then replaced.
  const pid_t hung = mEditor.mSocket->HelperPid();
  ::kill(hung, SIGSTOP);
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.mSocket->HelperFailures() == 2; },
                             std::chrono::milliseconds(SocketWebViewImpl::kHangTimeoutMs + 3000)));
  EXPECT_FALSE(ProcessExists(hung));
  ASSERT_TRUE(WaitLoaded(3));
  EXPECT_EQ(mEditor.mSocket->HelperRestarts(), 2);
  EXPECT_TRUE(mLoop.RunUntil([&] { return mHost.EmbeddedIsMapped(); }, 2s));

  // The third replacement is the last one within the minute.
  ::kill(mEditor.mSocket->HelperPid(), SIGKILL);
  ASSERT_TRUE(WaitLoaded(4));
  EXPECT_EQ(mEditor.mSocket->HelperRestarts(), SocketWebViewImpl::kMaxRestarts);
  const pid_t last = mEditor.mSocket->HelperPid();
  ::kill(last, SIGKILL);
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.mSocket->HelperFailures() == 4; }, 5s));
  mLoop.RunFor(std::chrono::milliseconds(2 * SocketWebViewImpl::kRestartDelayMs));
  EXPECT_FALSE(mEditor.mSocket->IsOpen());
  EXPECT_FALSE(mEditor.mSocket->IsRestartPending());
  EXPECT_EQ(mEditor.mSocket->HelperRestarts(), SocketWebViewImpl::kMaxRestarts);
  EXPECT_EQ(mEditor.mLoads, 4);
  mEditor.CloseWindow();

  // And the host opens the editor again afterwards.
  mEditor.OpenWindow(mHost.Handle());
  EXPECT_TRUE(WaitLoaded(5));
  EXPECT_EQ(Evaluate("document.getElementById('controls').children.length"), "5");
}

// Closing the editor while a replacement is due cancels it: no helper starts afterwards.
TEST_F(LinuxWebViewXvfb, CloseCancelsAPendingRestart)
{
  mEditor.OpenWindow(mHost.Handle());
  ASSERT_TRUE(WaitLoaded(1));
  ::kill(mEditor.mSocket->HelperPid(), SIGKILL);
  ASSERT_TRUE(mLoop.RunUntil([&] { return mEditor.mSocket->IsRestartPending(); }, 5s));
  mEditor.CloseWindow();
  EXPECT_FALSE(mEditor.mSocket->IsRestartPending());
  mLoop.RunFor(std::chrono::milliseconds(2 * SocketWebViewImpl::kRestartDelayMs));
  EXPECT_EQ(mEditor.mSocket->HelperRestarts(), 0);
  EXPECT_FALSE(mEditor.mSocket->IsOpen());
  EXPECT_EQ(mEditor.mLoads, 1);
}

// Processes below pid whose name starts with prefix (the kernel keeps 15 characters of a name).
int CountNamed(const std::set<pid_t>& pids, const std::string& prefix)
{
  int count = 0;
  for (pid_t pid : pids)
  {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0 &&
        ProcessExists(pid))
      ++count;
  }
  return count;
}

// Two editors of one process, as two instances of the plug-in in one host are.
class LinuxWebViewXvfbTwoEditors : public LinuxWebViewXvfb
{
protected:
  void SetUp() override
  {
    LinuxWebViewXvfb::SetUp();
    mOther.mPage = mEditor.mPage;
  }
  void TearDown() override
  {
    mOther.CloseWindow();
    LinuxWebViewXvfb::TearDown();
  }

  void OpenBoth()
  {
    ASSERT_NE(mEditor.OpenWindow(mHost.Handle()), nullptr);
    ASSERT_NE(mOther.OpenWindow(mOtherHost.Handle()), nullptr);
    ASSERT_TRUE(WaitLoaded(mEditor, 1));
    ASSERT_TRUE(WaitLoaded(mOther, 1));
  }

  // A message sent from one page reaches its own editor only.
  void ExpectOwnMessagesOnly(const std::string& tag)
  {
    for (TestEditor* editor : {&mEditor, &mOther})
    {
      const std::string mine = tag + (editor == &mEditor ? "-first" : "-other");
      editor->EvaluateJavaScript(("IPlugSendMsg({'msg': '" + mine + "'})").c_str());
    }
    for (TestEditor* editor : {&mEditor, &mOther})
    {
      const std::string mine = tag + (editor == &mEditor ? "-first" : "-other");
      const std::string theirs = tag + (editor == &mEditor ? "-other" : "-first");
      EXPECT_TRUE(mLoop.RunUntil([&] { return editor->HasMessage(mine); }, 5s)) << mine;
      EXPECT_FALSE(editor->HasMessage(theirs)) << theirs;
    }
  }

  std::string FirstKnobValue(TestEditor& editor)
  {
    return Evaluate(editor, "document.getElementById('controls').querySelector('[aria-valuenow]')"
                            ".getAttribute('aria-valuenow')");
  }

  HostWindow mOtherHost;
  TestEditor mOther;
};

TEST_F(LinuxWebViewXvfbTwoEditors, ShareOneHelperAndOneWebProcessYetTalkApart)
{
  OpenBoth();
  const pid_t helper = mEditor.mSocket->HelperPid();
  ASSERT_GT(helper, 0);
  EXPECT_EQ(mOther.mSocket->HelperPid(), helper);
  EXPECT_EQ(CountNamed(ChildrenOf(::getpid()), "brackle-webview"), 1);
  EXPECT_EQ(CountNamed(DescendantsOf(helper), "WebKitWebProces"), 1)
      << "the second editor's page runs in the web process of the first";

  // Each page got its own parameter document and shows its own values.
  mEditor.SendParameterValueFromDelegate(0, 0.2, true);
  mOther.SendParameterValueFromDelegate(0, 0.9, true);
  std::string first, other;
  ASSERT_TRUE(mLoop.RunUntil(
      [&]
      {
        first = FirstKnobValue(mEditor);
        other = FirstKnobValue(mOther);
        return first != other && first != "<none>" && other != "<none>";
      },
      5s))
      << first << " " << other;
  mEditor.SendParameterValueFromDelegate(0, 0.9, true);
  EXPECT_TRUE(mLoop.RunUntil([&] { return FirstKnobValue(mEditor) == other; }, 5s));
  EXPECT_EQ(FirstKnobValue(mOther), other);

  ExpectOwnMessagesOnly("apart");
  // Both pages poll their scopes, each answered by its own editor.
  const int firstPolls = mEditor.mScopePolls, otherPolls = mOther.mScopePolls;
  EXPECT_TRUE(mLoop.RunUntil(
      [&] { return mEditor.mScopePolls > firstPolls + 5 && mOther.mScopePolls > otherPolls + 5; },
      5s));
  // Both pages draw into their own windows (which lie on top of each other).
  for (HostWindow* host : {&mHost, &mOtherHost})
  {
    host->Raise();
    mLoop.RunFor(500ms);
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = host->Capture(width, height);
    EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 50u);
  }
  ExpectNoToolkitMapped();
}

// Closing one editor leaves the other working on the same helper; the helper ends with the last
// editor, and with it every process it started.
TEST_F(LinuxWebViewXvfbTwoEditors, HelperEndsWithTheLastEditor)
{
  OpenBoth();
  const pid_t helper = mEditor.mSocket->HelperPid();
  mLoop.RunFor(300ms);
  const std::set<pid_t> family = DescendantsOf(helper);

  mEditor.CloseWindow();
  EXPECT_TRUE(ProcessExists(helper));
  EXPECT_EQ(mOther.mSocket->HelperPid(), helper);
  mLoop.RunFor(300ms);
  EXPECT_EQ(Evaluate(mOther, "document.getElementById('controls').children.length"), "5");
  mOther.EvaluateJavaScript("IPlugSendMsg({'msg': 'still-there'})");
  EXPECT_TRUE(mLoop.RunUntil([&] { return mOther.HasMessage("still-there"); }, 5s));
  EXPECT_FALSE(mEditor.HasMessage("still-there"));

  // The first comes back into the running helper.
  ASSERT_NE(mEditor.OpenWindow(mHost.Handle()), nullptr);
  ASSERT_TRUE(WaitLoaded(mEditor, 2));
  EXPECT_EQ(mEditor.mSocket->HelperPid(), helper);
  ExpectOwnMessagesOnly("reopened");

  mOther.CloseWindow();
  mEditor.CloseWindow();
  EXPECT_FALSE(ProcessExists(helper));
  EXPECT_TRUE(mLoop.RunUntil([&] { return NoneExists(family); }, 5s))
      << "a process of the helper outlived it";
  EXPECT_EQ(CountNamed(ChildrenOf(::getpid()), "brackle-webview"), 0);
}

// A helper that dies or hangs is noticed by every editor using it; each is replaced into one new
// helper, which the two share again.
TEST_F(LinuxWebViewXvfbTwoEditors, EveryEditorNoticesTheHelperFailing)
{
  OpenBoth();
  int loads = 1;
  for (const int signal : {SIGKILL, SIGSTOP})
  {
    const pid_t failed = mEditor.mSocket->HelperPid();
    const int failures = mEditor.mSocket->HelperFailures() + mOther.mSocket->HelperFailures();
    ::kill(failed, signal);
    ASSERT_TRUE(mLoop.RunUntil(
        [&] {
          return mEditor.mSocket->HelperFailures() + mOther.mSocket->HelperFailures() ==
                 failures + 2;
        },
        std::chrono::milliseconds(SocketWebViewImpl::kHangTimeoutMs + 3000)))
        << "signal " << signal;
    EXPECT_FALSE(ProcessExists(failed));
    ++loads;
    ASSERT_TRUE(WaitLoaded(mEditor, loads));
    ASSERT_TRUE(WaitLoaded(mOther, loads));
    EXPECT_NE(mEditor.mSocket->HelperPid(), failed);
    EXPECT_EQ(mOther.mSocket->HelperPid(), mEditor.mSocket->HelperPid());
    EXPECT_EQ(CountNamed(ChildrenOf(::getpid()), "brackle-webview"), 1);
    EXPECT_EQ(Evaluate(mOther, "document.getElementById('controls').children.length"), "5");
    ExpectOwnMessagesOnly("after-" + std::to_string(signal));
  }
}

} // namespace

// The helper draws the trace and the meter's bar over the page unless told not to: both paths
// show the same trace (clipped, with points that are not numbers) alike, and the helper's
// meter readings light the page's clip lamp and set its readout as the page's own meter does.
// The helper runs under a comma-decimal locale: the readings are script text.
class NativeScopeXvfb : public LinuxWebViewXvfb
{
protected:
  void SetUp() override
  {
    LinuxWebViewXvfb::SetUp();
    if (locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr))
    {
      ::freelocale(german);
      ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    }
    else if (std::getenv("BRACKLE_REQUIRE_LOCALE"))
      FAIL() << "de_DE.UTF-8 is not installed";
  }
  void TearDown() override
  {
    if (mLocale)
      ::setenv("LC_ALL", mLocale->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
    LinuxWebViewXvfb::TearDown();
  }

  struct Box
  {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Shot
  {
    std::vector<uint32_t> pixels;
    int width = 0;
    Box scope, meter, clip, readout;
  };

  Box BoxOf(const char* id)
  {
    const std::string script = std::string("(() => { const b = document.getElementById('") + id +
                               "').getBoundingClientRect(); return [b.left, b.top, b.right, "
                               "b.bottom].map(Math.round).join(' '); })()";
    std::istringstream text(Evaluate(script.c_str()));
    Box box;
    text >> box.left >> box.top >> box.right >> box.bottom;
    return box;
  }

  // The editor with the fixed reply answered for a while, as one of the two paths draws it.
  Shot Show(bool pageDraws, const char* artefact)
  {
    ::setenv("BRACKLE_PAGE_DRAWS_SCOPE", pageDraws ? "1" : "0", 1);
    Shot shot;
    EXPECT_NE(mEditor.OpenWindow(mHost.Handle()), nullptr);
    ::unsetenv("BRACKLE_PAGE_DRAWS_SCOPE");
    if (!WaitLoaded(mEditor.mLoads + 1)) return shot;
    const int polls = mEditor.mScopePolls;
    EXPECT_TRUE(mLoop.RunUntil([&] { return mEditor.mScopePolls >= polls + 8; }, 10s));
    EXPECT_EQ(Evaluate("typeof window.BRACKLE_NATIVE_SCOPE"), pageDraws ? "undefined" : "function");
    shot.scope = BoxOf("scope");
    shot.meter = BoxOf("meter-bar");
    shot.clip = BoxOf("clip");
    shot.readout = BoxOf("meter-readout");
    mLoop.RunFor(800ms);
    int height = 0;
    shot.pixels = mHost.Capture(shot.width, height);
    WriteScreenshot(shot.pixels, shot.width, height,
                    std::string(BRACKLE_TEST_ARTEFACT_DIR) + artefact);
    mEditor.CloseWindow();
    return shot;
  }

  const std::optional<std::string> mLocale = []() -> std::optional<std::string>
  {
    const char* locale = std::getenv("LC_ALL");
    return locale ? std::optional<std::string>(locale) : std::nullopt;
  }();

  // Pixels inside box whose colours differ by more than tolerance in a channel.
  static int Differing(const Shot& a, const Shot& b, const Box& box, int tolerance)
  {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
      {
        const uint32_t p = a.pixels[static_cast<size_t>(y * a.width + x)];
        const uint32_t q = b.pixels[static_cast<size_t>(y * b.width + x)];
        for (int shift = 0; shift < 24; shift += 8)
          if (std::abs(static_cast<int>((p >> shift) & 255) -
                       static_cast<int>((q >> shift) & 255)) > tolerance)
          {
            ++count;
            break;
          }
      }
    return count;
  }

  // Pixels inside box as bright in red as the trace's core.
  static int TracePixels(const Shot& shot, const Box& box)
  {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if (((shot.pixels[static_cast<size_t>(y * shot.width + x)] >> 16) & 255) > 180) ++count;
    return count;
  }
};

TEST_F(NativeScopeXvfb, HelperDrawsTraceAndMeterAsThePageDoes)
{
  mEditor.mFixedReply.resize(513);
  for (int k = 0; k < 512; ++k)
    mEditor.mFixedReply[k] = 1.3f * std::sin(static_cast<float>(k) * 0.05f);
  for (int k = 300; k < 310; ++k)
    mEditor.mFixedReply[k] = std::nanf("");
  mEditor.mFixedReply[512] = 1.0f; // full scale: the bar full, the clip lamp lit

  const Shot page = Show(true, "/linuxweb-scope-page.ppm");
  const Shot helper = Show(false, "/linuxweb-scope-helper.ppm");
  ASSERT_FALSE(page.pixels.empty());
  ASSERT_EQ(page.pixels.size(), helper.pixels.size());
  const Box& scope = page.scope;
  ASSERT_GT(scope.right - scope.left, 100);
  const int scopePixels = (scope.right - scope.left) * (scope.bottom - scope.top);

  const int tracePage = TracePixels(page, scope), traceHelper = TracePixels(helper, scope);
  EXPECT_GT(tracePage, 1500) << "the page drew no trace";
  EXPECT_NEAR(traceHelper, tracePage, tracePage / 20) << "the helper's trace is not as bright";
  // Anti-aliasing of two rasterisers: a few levels along the trace, more at a few pixels.
  EXPECT_LT(Differing(page, helper, scope, 40), scopePixels / 1000);
  EXPECT_LT(Differing(page, helper, scope, 12), scopePixels / 100);

  // The page's meter falls a little between its twelve replies a second, the helper's less:
  // the bar's upper tenth is left out.
  Box bar = page.meter;
  bar.top += (bar.bottom - bar.top) / 10;
  EXPECT_EQ(Differing(page, helper, bar, 12), 0) << "the lit bar differs";
  EXPECT_EQ(Differing(page, helper, page.clip, 12), 0) << "the clip lamp differs";
  EXPECT_EQ(Differing(page, helper, page.readout, 12), 0) << "the readout differs";
}
