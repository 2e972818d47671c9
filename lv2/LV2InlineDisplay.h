#pragma once

#include "InlineDisplayExtension.h"
#include "InlineRedrawThrottle.h"
#include "InlineScopeRenderer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

class IPlugProcessor;

// An instance's inline display: the audio thread feeds it the cycle's display peak and asks
// the host for redraws through the throttle; the host's GUI thread renders the product's
// trace with the peak taken since the previous picture. The two threads share only the
// peak (an atomic maximum, read and cleared in one exchange) and the product's lock-free
// trace.
class LV2InlineDisplay
{
public:
  // Room for the product's trace.
  static constexpr int kMaxTracePoints = 1024;

  // At instantiation: the host's queue_draw feature. settleFrames: the frames the trace
  // spans, after which silence shows nothing new.
  void SetQueueDraw(const InlineDisplayQueueDraw& queueDraw, std::uint32_t settleFrames);

  // Audio thread, once per cycle. peak: the largest output magnitude the cycle put into the
  // display (0: silence). No allocation, lock or system call besides the host's queue_draw.
  void Cycle(std::uint32_t frames, double sampleRate, float peak);

  // The host's GUI thread. Null when the picture is empty (a zero width or height).
  InlineDisplaySurface* Render(const IPlugProcessor& product, std::uint32_t width,
                               std::uint32_t maxHeight);

private:
  InlineDisplayQueueDraw mQueueDraw = {nullptr, nullptr};
  std::optional<InlineRedrawThrottle> mThrottle;
  std::atomic<float> mPeak = 0.0f;
  // GUI thread only.
  InlineScopeRenderer mRenderer;
  std::array<float, kMaxTracePoints> mTrace = {};
  InlineDisplaySurface mSurface = {nullptr, 0, 0, 0};
};
