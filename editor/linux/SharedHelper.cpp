/*
 * Starts one helper process on demand and gives each caller a socket pair of its own, passing one
 * end over the process's control socket. A connection count decides when the process is stopped. A
 * generation number, stamped into each connection, tells handles of an earlier process from those
 * of the running one.
 */
#include "SharedHelper.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

SharedHelper& SharedHelper::Get()
{
  static SharedHelper helper;
  return helper;
}

SharedHelper::Connection SharedHelper::Connect()
{
  // An exited process is cleared first, so the block below can start its successor.
  if (mProcess.IsRunning() && mProcess.HasExited()) mProcess.Stop(0);
  if (!mProcess.IsRunning())
  {
    mConnections = 0;
    ++mGeneration;
    const std::string program = WebViewHelperPath();
    if (program.empty() || !mProcess.Start(program)) return {};
  }
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
  // After a successful send the message holds its own reference to the descriptor. This copy must
  // be closed as well, or the view would not see end of stream when the helper lets go.
  const bool handed = Hand(fds[1]);
  ::close(fds[1]);
  if (!handed)
  {
    ::close(fds[0]);
    // A control socket that takes no connection belongs to a helper that is no use.
    mProcess.Stop(0);
    return {};
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  ++mConnections;
  return {fds[0], mGeneration};
}

// One byte with the descriptor beside it; the helper takes each as a new view's connection.
bool SharedHelper::Hand(int helperEnd)
{
  char byte = 'v';
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &helperEnd, sizeof(int));
  for (;;)
  {
    // A full control socket counts as a failure rather than blocking the UI thread.
    const ssize_t n = ::sendmsg(mProcess.Socket(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void SharedHelper::Disconnect(Connection& connection, int graceMs)
{
  if (connection.socket < 0) return;
  ::close(connection.socket);
  connection.socket = -1;
  // A connection of generation 1 closed while generation 2 runs leaves the new helper's count
  // alone.
  if (connection.generation != mGeneration || !mProcess.IsRunning()) return;
  if (--mConnections <= 0)
  {
    mConnections = 0;
    // The helper leaves as soon as its control socket closes.
    mProcess.Stop(graceMs);
  }
}

void SharedHelper::Fail(const Connection& connection)
{
  if (connection.generation != mGeneration || !mProcess.IsRunning()) return;
  mConnections = 0;
  mProcess.Stop(0);
}

bool SharedHelper::IsAlive(const Connection& connection)
{
  return connection.socket >= 0 && connection.generation == mGeneration && mProcess.IsRunning() &&
         !mProcess.HasExited();
}
