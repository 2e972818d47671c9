/*
 * Sends through a local stream socket pair with small buffers, so one call cannot take a whole
 * megabyte. One test alternates sending and reading until all bytes have crossed; the other closes
 * the reader first and expects failure with the queue intact.
 */
#include "QueuedSend.h"

#include <gtest/gtest.h>
#include <numeric>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
struct SocketPair
{
  int ends[2] = {-1, -1};
  SocketPair()
  {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const int small = 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  ~SocketPair()
  {
    // A test that closes an end itself must set it to -1, or it would be closed twice here.
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
};

std::vector<uint8_t> Counting(size_t size)
{
  std::vector<uint8_t> bytes(size);
  // Values wrap after 255, so byte 256 is 0 again.
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}
} // namespace

TEST(QueuedSend, KeepsWhatAFullSocketDidNotTakeInOrder)
{
  SocketPair pair;
  const std::vector<uint8_t> all = Counting(1 << 20);
  std::vector<uint8_t> outgoing = all;
  ASSERT_TRUE(SendQueued(pair.ends[0], outgoing));
  ASSERT_FALSE(outgoing.empty()) << "a megabyte fits no socket buffer of 4 KiB";
  const size_t taken = all.size() - outgoing.size();
  EXPECT_GT(taken, 0u);
  EXPECT_TRUE(std::equal(outgoing.begin(), outgoing.end(), all.begin() + taken));

  // Reading on the other end lets the rest through, byte for byte.
  std::vector<uint8_t> received;
  uint8_t buffer[65536];
  while (received.size() < all.size())
  {
    // The queue may already be empty while bytes still wait in the socket, so an empty queue must
    // succeed too.
    ASSERT_TRUE(SendQueued(pair.ends[0], outgoing));
    // Both ends share one thread: a blocking read with nothing waiting would hang the loop.
    const ssize_t n = ::recv(pair.ends[1], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) received.insert(received.end(), buffer, buffer + n);
  }
  EXPECT_TRUE(outgoing.empty());
  EXPECT_EQ(received, all);
}

TEST(QueuedSend, APeerThatHasGoneFailsAndLeavesTheQueue)
{
  SocketPair pair;
  ::close(pair.ends[1]);
  pair.ends[1] = -1;
  std::vector<uint8_t> outgoing = Counting(100);
  EXPECT_FALSE(SendQueued(pair.ends[0], outgoing)) << "no SIGPIPE, a failure";
  EXPECT_EQ(outgoing, Counting(100));
}
