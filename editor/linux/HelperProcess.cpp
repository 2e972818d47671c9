/*
 * Starts, watches and ends one child process that talks over a socket pair. Start publishes mPid
 * and mSocket once the spawn has succeeded; HasExited and Stop reap the child and reset mPid, so a
 * process id that the system may reuse is not signalled later.
 */
#include "HelperProcess.h"

#include "HelperEnvironment.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kHelperSocketFd = 3;

std::string& HelperPathOverride()
{
  static std::string path;
  return path;
}
} // namespace

std::string WebViewHelperPath()
{
  if (!HelperPathOverride().empty()) return HelperPathOverride();
  Dl_info info{};
  // dladdr names the file that contains this very function, which is the plug-in's module even
  // when the host is another executable. A name without a slash means the current folder.
  if (!::dladdr(reinterpret_cast<void*>(&WebViewHelperPath), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return path + "/brackle-webview-helper";
}

void SetWebViewHelperPath(const char* path)
{
  HelperPathOverride() = path ? path : "";
}

bool HelperProcess::Start(const std::string& program)
{
  Stop(0);
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  // dup2 onto the same number would keep close-on-exec set.
  int childEnd = fds[1];
  if (childEnd == kHelperSocketFd)
  {
    // With childEnd 3 the duplicate gets the lowest free number from 4 up, so the dup2 in the
    // child really makes a new descriptor 3 that survives exec.
    childEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kHelperSocketFd + 1);
    ::close(fds[1]);
  }

  // Must stay alive and unchanged until posix_spawn returns, because envp points into these
  // strings.
  std::vector<std::string> environment = HelperEnvironment(environ);
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string parentArg = "--parent-pid=" + std::to_string(::getpid());
  const std::string socketArg = "--socket-fd=" + std::to_string(kHelperSocketFd);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(socketArg.c_str()),
                  const_cast<char*>(parentArg.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, kHelperSocketFd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The host may block or ignore signals; the helper starts from the defaults.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(childEnd);
  // posix_spawn returns its error number instead of setting errno. On failure both members keep
  // the -1 that Stop left.
  if (result != 0)
  {
    ::close(fds[0]);
    return false;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  mPid = pid;
  mSocket = fds[0];
  return true;
}

bool HelperProcess::HasExited()
{
  if (mPid <= 0) return true;
  int status = 0;
  const pid_t result = ::waitpid(mPid, &status, WNOHANG);
  // Zero means still running. An error, such as a child already reaped elsewhere, counts as ended.
  if (result == 0) return false;
  mPid = -1;
  return true;
}

void HelperProcess::Stop(int graceMs)
{
  if (mSocket >= 0)
  {
    ::close(mSocket);
    mSocket = -1;
  }
  if (mPid <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  // With graceMs 0 the child is checked once and then killed without a sleep.
  while (!HasExited() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (mPid > 0)
  {
    ::kill(mPid, SIGKILL);
    int status = 0;
    // After SIGKILL this wait blocks until the child is reaped; a signal that interrupts it must
    // not leave a zombie.
    while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR)
    {
    }
    mPid = -1;
  }
}
