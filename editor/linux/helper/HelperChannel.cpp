#include "HelperChannel.h"

#include <cerrno>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

HelperChannel::HelperChannel(int fd, FrameHandler handler) : mFd(fd), mHandler(std::move(handler))
{
  g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                reinterpret_cast<GUnixFDSourceFunc>(&HelperChannel::OnReadable), this);
}

int HelperChannel::OnReadable(int, unsigned, void* self)
{
  static_cast<HelperChannel*>(self)->ReadAndDispatch();
  return G_SOURCE_CONTINUE;
}

void HelperChannel::ReadAndDispatch()
{
  uint8_t buffer[65536];
  for (;;)
  {
    const ssize_t n = ::recv(mFd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
    {
      mIncoming.Append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The plug-in closed its end: the editor or the instance is gone.
    ::_exit(0);
  }
  std::vector<uint8_t> body;
  while (mIncoming.Next(body))
  {
    WireReader reader(body.data(), body.size());
    mHandler(reader);
  }
  if (mIncoming.IsBroken()) ::_exit(2);
}

void HelperChannel::Send(WireWriter& writer)
{
  const std::vector<uint8_t>& frame = writer.Frame();
  size_t sent = 0;
  while (sent < frame.size())
  {
    const ssize_t n = ::send(mFd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0)
      sent += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      ::_exit(0);
  }
}
