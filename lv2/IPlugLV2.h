#pragma once

#include "ILV2EditorHost.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"
#include "InstanceInfo.h"
#include "LV2InlineDisplay.h"
#include "LV2Ports.h"
#include "LV2Urids.h"

#include <cstdint>
#include <vector>

// One LV2 instance: the plug-in core and the processor core driven through the ports of
// the plug-in's description. Parameters are control ports in plain units; the enabled port
// is the host's bypass. The same class serves the UI module, as the editor's delegate: there
// it processes nothing, and the page's edits and requests go to an ILV2EditorHost.
class IPlugLV2 : public IPlugAPIBase, public IPlugProcessor
{
public:
  // Largest block the scratch buffers are sized for; longer cycles run in pieces.
  static constexpr int kMaxBlockSize = 1 << 16;
  // Block size when the host announces none.
  static constexpr int kDefaultBlockSize = 4096;

  IPlugLV2(const InstanceInfo& info, const Config& config);

  // Called once from instantiate, before any other call. maxBlockLength 0 when the host gave
  // none. False for a sample rate that is not a positive number.
  bool Setup(double sampleRate, int maxBlockLength, const LV2Urids& urids, int requestTag);
  const LV2Ports& Ports() const { return mPorts; }

  // The host's calls. ConnectPort may come at any time but not during Run.
  void ConnectPort(uint32_t port, void* data);
  void Activate();
  void Deactivate();
  // Audio thread: takes the control ports and the editor's requests, processes nFrames frames
  // (any number, inputs and outputs may share buffers), then answers a pending request on
  // the notify port. Allocates nothing, takes no lock.
  void Run(uint32_t nFrames);

  // Inline display. At instantiation, before Run: the host's queue_draw, which Run then calls
  // while the picture changes. settleFrames: the frames the product's display trace spans.
  void SetInlineQueueDraw(const InlineDisplayQueueDraw& queueDraw, uint32_t settleFrames)
  {
    mInline.SetQueueDraw(queueDraw, settleFrames);
  }
  // The host's GUI thread, concurrently with Run: the picture at most width × maxHeight.
  InlineDisplaySurface* RenderInline(uint32_t width, uint32_t maxHeight)
  {
    return mInline.Render(*this, width, maxHeight);
  }

  // UI side, before the editor opens: where the page's edits and requests go, and the tag of
  // the page's message that is the request. nullptr: the instance's own routing.
  void SetEditorHost(ILV2EditorHost* host, int requestTag)
  {
    mEditorHost = host;
    mRequestTag = requestTag;
    // The page about to load has no trace; it may ask before it reports being loaded.
    mPageFresh = true;
  }
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void OnWebContentLoaded() override;

private:
  // Changed control values go through the parameter's constrain (NaN gives the default,
  // out of range clamps) and the parameter-change hook; the enabled port sets bypass.
  void TakeControls();
  // Leaves an empty sequence in the atom output, as the host expects one every cycle
  // (nothing without urid:map).
  // Returns the sequence's capacity in bytes, 0 when nothing may be written.
  uint32_t ClearNotify();
  // Marks the request pending when the control sequence holds at least one.
  void TakeRequests();
  // Appends the reply to a pending request, if the product has one now and it fits.
  void AnswerRequest(uint32_t capacity);

  LV2Ports mPorts;
  std::vector<float*> mAudio[2];
  std::vector<const float*> mControls;
  std::vector<uint32_t> mControlBits;
  // Set for a control port until its first value has been taken.
  std::vector<uint8_t> mControlFresh;
  const float* mEnabled = nullptr;
  const void* mControlIn = nullptr;
  void* mNotify = nullptr;
  LV2Urids mUrids;
  int mRequestTag = 0;
  bool mRequestPending = false;
  bool mRequestFresh = false;
  LV2InlineDisplay mInline;
  ILV2EditorHost* mEditorHost = nullptr;
  // UI side: the page's next request is its first.
  bool mPageFresh = false;
};
