#pragma once

#include <cstdint>

// Decides, once per audio cycle, whether to ask the host to redraw the inline picture. Time is
// counted in audio frames, so it needs no clock. Requests come at most kMaxRate times a second
// and only while the picture can still change:
// - a cycle that wrote sound (any non-zero sample) to the scope ring changes the trace;
// - after the last sound, the trace keeps scrolling until `settleFrames` frames of silence
//   have filled the span it shows;
// - the peak shown is taken since the previous picture, so two pictures drawn after the last
//   sound are needed before it reads empty.
// After that the picture is flat and empty and stays so: silence makes no requests. A change
// after settled silence is requested in the same cycle (the rate budget has refilled by then).
// Real-time safe: no allocation, lock or system call; audio thread only.
class InlineRedrawThrottle
{
public:
  static constexpr double kMaxRate = 30.0;
  static constexpr int kPicturesAfterSound = 2;

  explicit InlineRedrawThrottle(std::uint32_t settleFrames);

  // `sound`: the cycle's output put a non-zero sample into the ring. True: call the host's
  // queue_draw now.
  bool Cycle(std::uint32_t frames, double sampleRate, bool sound);

private:
  std::uint32_t mSettleFrames;
  // Frames of silence since the last sound, saturating at mSettleFrames.
  std::uint32_t mSilentFrames;
  // Requests made since the last sound, saturating at kPicturesAfterSound.
  int mRequestsSinceSound = kPicturesAfterSound;
  // Frames since the previous request; starts at "long ago".
  double mFramesSinceRequest = 1e300;
  // Something changed that no request has covered yet.
  bool mPending = false;
};
