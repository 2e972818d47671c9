/*
 * Turns each descriptor received on the control socket into a view. OnControl runs
 * TakeConnections, which drains the socket and calls Add for each descriptor; a channel's end
 * handler later calls Remove.
 */
#include "HelperViews.h"

#include "OpenTiming.h"

#include <cerrno>
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

HelperViews::HelperViews(int controlFd) : mControlFd(controlFd)
{
  g_unix_fd_add(controlFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                reinterpret_cast<GUnixFDSourceFunc>(&HelperViews::OnControl), this);
}

int HelperViews::OnControl(int, unsigned, void* self)
{
  static_cast<HelperViews*>(self)->TakeConnections();
  return G_SOURCE_CONTINUE;
}

void HelperViews::TakeConnections()
{
  for (;;)
  {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Close-on-exec is set on receipt, so programs the helper starts do not inherit a view's
    // socket and keep it open.
    const ssize_t n = ::recvmsg(mControlFd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The plug-in closed the control socket: its last view has gone, or the plug-in has.
    if (n <= 0) ::_exit(0);
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
    {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      // The payload's length over the size of an int: 8 bytes of 4-byte descriptors make 2.
      const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
      for (size_t i = 0; i < count; ++i)
        Add(fds[i]);
    }
  }
}

void HelperViews::Add(int fd)
{
  MarkOpenStep("view-connected");
  // A list keeps its elements in place, so the pointer the callbacks capture survives other views
  // coming and going.
  mViews.emplace_back();
  View* view = &mViews.back();
  view->channel = std::make_unique<HelperChannel>(
      fd, [view](WireReader& reader) { view->webView->Handle(reader); },
      [this, view] { Remove(view); });
  // Set before control returns to the main loop, so no frame can arrive while webView is still
  // null.
  view->webView = std::make_unique<HelperWebView>(*view->channel);
}

void HelperViews::Remove(View* view)
{
  for (auto it = mViews.begin(); it != mViews.end(); ++it)
    if (&*it == view)
    {
      // The web view first: it lets go of the plug-in's window and may still send.
      it->webView.reset();
      // Destroys the channel whose end handler is running; OnEndIdle touches no member after that
      // call.
      mViews.erase(it);
      return;
    }
}
