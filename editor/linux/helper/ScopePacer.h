#pragma once

#include <cstdint>

// Paces the scope's requests to the plug-in by the display's frames: a frame sends a request
// when none is outstanding, so the rate follows the replies up to the frame rate and never more
// than one request waits for its reply. The plug-in holds a request while its trace stays
// silent, so a held editor asks for no frames at all; a request without a reply for
// kReplyTimeoutUs is sent again (a held one is answered once). Times are microseconds of one
// monotonic clock (GLib's, which GDK's frame clock uses).
class ScopePacer
{
public:
  struct Client
  {
    virtual void SendRequest() = 0;
    // Frames are wanted: the next display frame calls Frame().
    virtual void WantFrames() = 0;
    // Runs in every frame; true while it wants further frames without a reply.
    virtual bool Animate(int64_t nowUs) = 0;

  protected:
    ~Client() = default;
  };

  static constexpr int64_t kReplyTimeoutUs = 500000;

  explicit ScopePacer(Client& client) : mClient(client) {}

  void Start(int64_t nowUs);
  void Stop();
  void Replied();
  // One display frame; true while further frames are wanted.
  bool Frame(int64_t nowUs);
  // Sends again a request whose reply is overdue.
  void CheckReply(int64_t nowUs);

  bool Running() const { return mRunning; }
  bool Outstanding() const { return mOutstanding; }

private:
  void Send(int64_t nowUs);

  Client& mClient;
  bool mRunning = false;
  bool mOutstanding = false;
  int64_t mSentAt = 0;
};
