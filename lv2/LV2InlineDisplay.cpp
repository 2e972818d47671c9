/*
 * Carries the output peak from the audio thread into the GUI thread's picture: Cycle raises mPeak
 * and requests redraws, and Render draws the trace and resets the peak.
 */
#include "LV2InlineDisplay.h"

#include "IPlugProcessor.h"

#include <span>

void LV2InlineDisplay::SetQueueDraw(const InlineDisplayQueueDraw& queueDraw,
                                    std::uint32_t settleFrames)
{
  // Without the function mThrottle stays empty, which keeps Cycle from calling a null pointer.
  if (!queueDraw.queue_draw) return;
  mQueueDraw = queueDraw;
  mThrottle.emplace(settleFrames);
}

void LV2InlineDisplay::Cycle(std::uint32_t frames, double sampleRate, float peak)
{
  float seen = mPeak.load();
  // A failed exchange reloads seen, so the loop ends once the stored peak is at least as large.
  while (peak > seen && !mPeak.compare_exchange_weak(seen, peak))
  {
  }
  if (mThrottle && mThrottle->Cycle(frames, sampleRate, peak > 0.0f))
    mQueueDraw.queue_draw(mQueueDraw.handle);
}

InlineDisplaySurface* LV2InlineDisplay::Render(const IPlugProcessor& product, std::uint32_t width,
                                               std::uint32_t maxHeight)
{
  const int points = product.PickDisplayTrace(mTrace);
  // Taken after the trace: a rise between the two shows in this picture or the next.
  const float peak = mPeak.exchange(0.0f);
  const InlineSurface s = mRenderer.Render(
      width, maxHeight, std::span<const float>(mTrace.data(), static_cast<std::size_t>(points)),
      peak);
  if (!s.data) return nullptr;
  mSurface = {s.data, s.width, s.height, s.stride};
  return &mSurface;
}
