#pragma once

#include "WireProtocol.h"

#include <functional>
#include <vector>

// The helper's end of one view's socket, serviced by the GLib main loop. Neither reads nor
// writes block: what the plug-in has not taken yet waits here, so a view whose plug-in end
// stops reading holds up no other view. UI thread only.
class HelperChannel
{
public:
  using FrameHandler = std::function<void(WireReader&)>;
  using EndHandler = std::function<void()>;
  // More than this waiting to be sent: the plug-in has stopped reading this view.
  static constexpr size_t kMaxQueuedBytes = 16u << 20;

  // onEnd runs once, from the main loop, when the plug-in's end closes, the stream breaks or
  // the plug-in stops reading; the channel is closed by then and sends nothing more.
  HelperChannel(int fd, FrameHandler handler, EndHandler onEnd);
  ~HelperChannel();
  HelperChannel(const HelperChannel&) = delete;
  HelperChannel& operator=(const HelperChannel&) = delete;

  void Send(WireWriter& writer);
  bool IsOpen() const { return mFd >= 0; }

private:
  static int OnReadable(int fd, unsigned condition, void* self);
  static int OnWritable(int fd, unsigned condition, void* self);
  static int OnEndIdle(void* self);
  void ReadAndDispatch();
  void Flush();
  void End();

  int mFd;
  FrameHandler mHandler;
  EndHandler mOnEnd;
  FrameAssembler mIncoming;
  std::vector<uint8_t> mOutgoing;
  unsigned mReadSource = 0;
  unsigned mWriteSource = 0;
  unsigned mEndSource = 0;
};
