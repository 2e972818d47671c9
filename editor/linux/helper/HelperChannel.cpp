/*
 * Runs the helper's end of the socket on the GLib main loop: readable bytes are assembled into
 * frames and passed to the handler, while outgoing frames are queued and sent as far as the socket
 * takes them. End of stream, a socket error, broken framing or an overfull queue leads to End,
 * which closes at once and reports to the owner later from an idle callback.
 */
#include "HelperChannel.h"

#include "QueuedSend.h"

#include <cerrno>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

HelperChannel::HelperChannel(int fd, FrameHandler handler, EndHandler onEnd)
    : mFd(fd), mHandler(std::move(handler)), mOnEnd(std::move(onEnd))
{
  mReadSource =
      g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                    reinterpret_cast<GUnixFDSourceFunc>(&HelperChannel::OnReadable), this);
}

HelperChannel::~HelperChannel()
{
  // The sources hold a bare this, so none may outlive the channel; removing a pending mEndSource
  // also means the owner isn't called.
  for (unsigned source : {mReadSource, mWriteSource, mEndSource})
    if (source) g_source_remove(source);
  if (mFd >= 0) ::close(mFd);
}

int HelperChannel::OnReadable(int, unsigned, void* self)
{
  auto* channel = static_cast<HelperChannel*>(self);
  channel->ReadAndDispatch();
  return channel->IsOpen() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

int HelperChannel::OnWritable(int, unsigned, void* self)
{
  auto* channel = static_cast<HelperChannel*>(self);
  channel->Flush();
  if (!channel->IsOpen()) return G_SOURCE_REMOVE;
  if (!channel->mOutgoing.empty()) return G_SOURCE_CONTINUE;
  // Cleared before the source goes, so the next Send with leftovers adds a new one and the
  // destructor doesn't remove a stale id.
  channel->mWriteSource = 0;
  return G_SOURCE_REMOVE;
}

int HelperChannel::OnEndIdle(void* self)
{
  auto* channel = static_cast<HelperChannel*>(self);
  // Zeroed first, and the handler moved to a local, because the channel may be gone once onEnd
  // returns.
  channel->mEndSource = 0;
  // The owner may delete the channel from here.
  EndHandler onEnd = std::move(channel->mOnEnd);
  if (onEnd) onEnd();
  return G_SOURCE_REMOVE;
}

void HelperChannel::ReadAndDispatch()
{
  uint8_t buffer[65536];
  while (IsOpen())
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
    End();
  }
  std::vector<uint8_t> body;
  // The handler may call Send, which can end the channel, hence the check before each frame. It
  // must not delete the channel, which is still used here.
  while (IsOpen() && mIncoming.Next(body))
  {
    WireReader reader(body.data(), body.size());
    mHandler(reader);
  }
  if (mIncoming.IsBroken()) End();
}

void HelperChannel::Send(WireWriter& writer)
{
  if (!IsOpen()) return;
  const std::vector<uint8_t>& frame = writer.Frame();
  // A kPong frame is 10 bytes (4 length, 2 code, 4 sequence): it fits with kMaxQueuedBytes - 10
  // queued, but one byte more ends the channel.
  if (mOutgoing.size() + frame.size() > kMaxQueuedBytes)
  {
    End();
    return;
  }
  mOutgoing.insert(mOutgoing.end(), frame.begin(), frame.end());
  Flush();
  if (IsOpen() && !mOutgoing.empty() && !mWriteSource)
    mWriteSource =
        g_unix_fd_add(mFd, G_IO_OUT, reinterpret_cast<GUnixFDSourceFunc>(&OnWritable), this);
}

void HelperChannel::Flush()
{
  if (IsOpen() && !SendQueued(mFd, mOutgoing)) End();
}

// Closes at once, tells the owner from the main loop: End runs deep inside the view's own code.
void HelperChannel::End()
{
  // A repeated End stops here, so the owner is told once.
  if (!IsOpen()) return;
  ::close(mFd);
  mFd = -1;
  mOutgoing.clear();
  // Removing a source from inside its own callback is allowed; it then runs no more.
  for (unsigned* source : {&mReadSource, &mWriteSource})
  {
    if (*source) g_source_remove(*source);
    *source = 0;
  }
  mEndSource = g_idle_add(reinterpret_cast<GSourceFunc>(&OnEndIdle), this);
}
