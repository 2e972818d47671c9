#pragma once

#include "BracklePluginBase.h"
#include "ZarnProcessor.h"

#include "Timer.h"

#include <atomic>
#include <memory>

enum EParams
{
  kResolution = 0,
  kDownsample,
  kGateRate,
  kMix,
  kVolume,
  kNumParams
};

// Tags of the arbitrary messages between the page and the effect.
enum EMsgTags
{
  kMsgTagScopeRequest = 1,
  kMsgTagScopeData = 2,
  kMsgTagStatus = 3
};

// The product: five percentage parameters driving the crusher, a smoothed output volume,
// and an oscilloscope ring and peak meter that the editor reads from the UI thread.
class Brackle : public BracklePluginBase
{
public:
  static constexpr int kScopeSize = 4096;

  explicit Brackle(const InstanceInfo& info);

  // Audio thread.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // Audio thread: the settled crusher and gain on the host's floats; false otherwise.
  bool ProcessBlockFloat(float** inputs, float** outputs, int nFrames) override;
  // Called while no block is being processed.
  void OnReset() override;
  bool OnKeyDown(const IKeyPress& key) override;
  bool OnKeyUp(const IKeyPress& key) override;

  // Editor link, UI thread: the trace request and the download reports of the page.
  static constexpr int kScopePoints = 512;
  static constexpr int kScopeReplySize = (kScopePoints + 1) * 4;
  // A trace request is answered at once unless the reply would repeat the previous one with
  // no peak (silence, a stopped transport, bypass): then it is held and answered within
  // kScopeHoldCheckMs of the first change, so a quiet editor exchanges and repaints nothing.
  static constexpr uint32_t kScopeHoldCheckMs = 10;
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void OnWebContentLoaded() override;
  void CloseWindow() override;
  bool IsScopeRequestHeld() const { return mScopeHold != nullptr; }
  // Audio thread, in bindings that answer the page in the cycle: the same reply and the same
  // holding rule, a held request being asked again each cycle; a fresh page is answered.
  int OnCycleRequest(int msgTag, bool fresh, void* reply, int capacity) override;
  // The display is the scope ring: its peak (the meter's, kept apart from TakePeak's) and
  // the editor's trace.
  float TakeCycleDisplayPeak() override;
  int PickDisplayTrace(std::span<float> trace) const override;
  bool OnCanDownloadMIMEType(const char* mimeType) override;
  void OnGetLocalDownloadPathForFile(const char* fileName, TextBuffer& localPath) override;
  void OnDownloadedFile(const char* path) override;
  void OnFailedToDownloadFile(const char* path) override;

  // Safe from any thread; a read may mix samples of two neighbouring blocks.
  float ScopeSample(int slot) const
  {
    return mScopeBuffer[slot & (kScopeSize - 1)].load(std::memory_order_relaxed);
  }
  int ScopeWritePos() const { return mScopeWritePos.load(std::memory_order_relaxed); }
  float PeakLevel() const { return mPeak.load(); }
  // The peak since the previous call; clears it (one atomic exchange).
  float TakePeak() { return mPeak.exchange(0.0f); }

  // Audio-thread state, for inspection while not processing.
  const ZarnProcessor<double>& Crusher() const { return mCrusher; }
  double SmoothedGain() const { return mGain; }

private:
  // Stores the editor-initialisation function; called once by the constructor.
  void InitEditorLink();
  // Sends the trace reply unless it would repeat the previous one with no peak.
  bool SendScopeReplyIfNew();
  // The trace reply (kScopeReplySize bytes) into reply, taking the peak; false, with reply
  // not to be sent, when it would repeat the previous one with no peak.
  bool MakeScopeReplyIfNew(float* reply);
  void HoldScopeRequest();
  void ForgetScopeReplies();
  void SetCrusherTargets();
  // The settled crusher, gain, ring and peak in one pass over channels of sample type S.
  template <typename S>
  void ProcessSettledBlock(const S* sourceL, const S* sourceR, S* left, S* right, int nFrames);
  // Gain, scope ring and peak over the crushed block in the output channels.
  void ApplyGain(double* left, double* right, int nFrames, double volume);
  // Whether the next gain step leaves the smoothed gain as it is.
  bool GainSettled(double volume) const;
  // Raises the peak meter to the block's peak (compare-and-swap maximum).
  void MergePeak(double peak);

  ZarnProcessor<double> mCrusher;
  double mGainSmoothA = 0.9741597847140443;
  double mGainSmoothB = 0.025840215285955703;
  double mGain = 0.0;
  std::atomic<float> mScopeBuffer[kScopeSize] = {};
  std::atomic<int> mScopeWritePos = 0;
  std::atomic<float> mPeak = 0.0f;
  // Audio thread: the largest block peak since the last TakeCycleDisplayPeak.
  float mCyclePeak = 0.0f;
  // The thread answering the page (UI thread; audio thread with OnCycleRequest): the last
  // reply the page got, and the timer of a held request (UI thread only).
  float mLastScopeReply[kScopePoints + 1] = {};
  bool mScopeReplied = false;
  std::unique_ptr<Timer> mScopeHold;
};
