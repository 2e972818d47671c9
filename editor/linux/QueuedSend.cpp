/*
 * Writes queued bytes until the socket is full, then removes the sent part in one erase.
 */
#include "QueuedSend.h"

#include <cerrno>
#include <cstddef>
#include <sys/socket.h>

bool SendQueued(int socket, std::vector<uint8_t>& outgoing)
{
  size_t sent = 0;
  while (sent < outgoing.size())
  {
    // MSG_NOSIGNAL makes a vanished peer an error here; SIGPIPE could end the host.
    const ssize_t n =
        ::send(socket, outgoing.data() + sent, outgoing.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
      sent += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    else
      return false;
  }
  outgoing.erase(outgoing.begin(), outgoing.begin() + static_cast<std::ptrdiff_t>(sent));
  return true;
}
