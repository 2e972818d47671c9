#pragma once

#include "WireProtocol.h"

#include <functional>
#include <vector>

// The helper's end of the socket, serviced by the GLib main loop. Reads never block;
// writes block, which is harmless here: the plug-in always drains its end.
class HelperChannel
{
public:
  using FrameHandler = std::function<void(WireReader&)>;

  // When the plug-in's end closes or the stream breaks, the helper process ends.
  HelperChannel(int fd, FrameHandler handler);
  HelperChannel(const HelperChannel&) = delete;
  HelperChannel& operator=(const HelperChannel&) = delete;

  void Send(WireWriter& writer);

private:
  static int OnReadable(int fd, unsigned condition, void* self);
  void ReadAndDispatch();

  int mFd;
  FrameHandler mHandler;
  FrameAssembler mIncoming;
};
