#pragma once

#include "Config.h"
#include "IChannelData.h"
#include "IOConfig.h"
#include "IPlugConstants.h"
#include "IPlugStructs.h"
#include "ITransportInfo.h"
#include "NChanDelayLine.h"
#include "SampleConversion.h"
#include "TextBuffer.h"

#include <memory>
#include <span>
#include <vector>

// Audio-thread half of an instance: the channel layouts and channel records, the
// processing state the effect reads, and the dispatch of host buffers to ProcessBlock.
//
// Per block the binding connects channel records, attaches the host's buffers and then
// calls ProcessBuffers or PassThroughBuffers. None of these allocate or lock. A block longer
// than the block size is dispatched to ProcessBlock in consecutive pieces of at most the
// block size, so the scratch buffers never overflow; without a block size the outputs are
// silenced. Host buffers are released at the end of each dispatch.
class IPlugProcessor
{
public:
  static constexpr int kInfiniteTail = 2147483647;

  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // Called on the audio thread. inputs is null without input channels, outputs likewise.
  // The default copies input i to output i and zeroes the remaining outputs.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Optional single-precision path, called on the audio thread for one piece of a block
  // instead of ProcessBlock when the host's buffers are float, the block is not bypassed,
  // there is no latency and every connected channel has a host buffer; a disconnected
  // channel's pointer is null. Returns false, having changed nothing, when it cannot
  // process the piece: the piece then goes through ProcessBlock with converted buffers.
  // Whatever it does must give the bits of that conversion, ProcessBlock and narrowing.
  virtual bool ProcessBlockFloat(float** /*inputs*/, float** /*outputs*/, int /*nFrames*/)
  {
    return false;
  }
  virtual void ProcessMidiMsg(const IMidiMsg& msg);
  virtual void ProcessSysEx(const ISysEx&) {}
  // Called while processing is stopped, after the sample rate or block size changed.
  virtual void OnReset() {}
  virtual void OnActivate(bool) {}
  // Audio thread, for bindings whose editor reaches the processor only through the cycle's
  // ports: the reply to the editor's request msgTag, written into reply (capacity bytes at
  // most); fresh when the editor is newly loaded and has had no reply yet. Returns the
  // reply's size; 0 when there is nothing to send yet, the request then stays pending and is
  // asked again next cycle; -1 for a request that has no reply.
  virtual int OnCycleRequest(int /*msgTag*/, bool /*fresh*/, void* /*reply*/, int /*capacity*/)
  {
    return -1;
  }
  // For bindings that draw a small picture of the output for the host (no editor involved).
  // Audio thread, once per cycle after its blocks: the largest output magnitude the blocks
  // since the previous call put into the product's display, cleared by the call; 0 when they
  // put nothing but silence there (or processed nothing: bypass, no block).
  virtual float TakeCycleDisplayPeak() { return 0.0f; }
  // Any thread, lock-free, one caller at a time: the display's trace, oldest first, full
  // scale ±1, into trace. Returns the points written; 0 when the product has no display or
  // trace is too small for it.
  virtual int PickDisplayTrace(std::span<float> /*trace*/) const { return 0; }
  // Bindings that deliver MIDI override this; here nothing is delivered.
  virtual bool SendMidiMsg(const IMidiMsg&) { return false; }
  virtual bool SendMidiMsgs(std::span<const IMidiMsg> msgs);
  virtual bool SendSysEx(const ISysEx&) { return false; }
  virtual void GetBusName(ERoute direction, int busIdx, int nBuses, TextBuffer& name) const;
  // Called outside processing: resizing the latency delay allocates.
  virtual void SetLatency(int samples);
  virtual void SetTailSize(int samples) { mTailSize = samples; }

  // Returns the number of layouts appended to configs; uses no processor state.
  static int ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs, int& totalNInChans,
                               int& totalNOutChans, int& totalNInBuses, int& totalNOutBuses);

  int MaxNChannels(ERoute direction) const
  {
    return static_cast<int>(mChannelData[direction].size());
  }
  bool IsChannelConnected(ERoute direction, int chIdx) const
  {
    return chIdx >= 0 && chIdx < MaxNChannels(direction) &&
           mChannelData[direction][static_cast<size_t>(chIdx)].mConnected;
  }
  int NChannelsConnected(ERoute direction) const;
  // Ties go to the later layout; configIdx receives the chosen one.
  int MaxNBuses(ERoute direction, int* configIdx = nullptr) const;
  // -1 when the first layout has a wildcard bus in this direction.
  int MaxNChannelsForBus(ERoute direction, int busIdx) const;
  // Index of the first layout whose buses have exactly these channel counts, or -1.
  int GetIOConfigWithChanCounts(std::span<const int> inputBusChans,
                                std::span<const int> outputBusChans) const;
  // A negative count matches any total.
  bool LegalIO(int nInputChans, int nOutputChans) const;
  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOConfig* GetIOConfig(int idx) const;

  // Disconnected records present their scratch buffer to ProcessBlock.
  void SetChannelConnections(ERoute direction, int idx, int n, bool connected);
  // Called on the audio thread before a block's buffers are attached. Every dispatch ends
  // with all records released onto their scratch buffers, so between dispatches a
  // connection is only a flag: these set the flags and touch nothing else.
  void ClearChannelConnections(ERoute direction)
  {
    for (ChannelData& channel : mChannelData[direction])
      channel.mConnected = false;
  }
  void MarkChannelsConnected(ERoute direction, int idx, int n)
  {
    ChannelData* channels = mChannelData[direction].data();
    for (int c = idx > 0 ? idx : 0, end = RangeEnd(direction, idx, n); c < end; ++c)
      channels[c].mConnected = true;
  }
  void LimitToStereoIO();
  // format takes one int: chIdx, or chIdx + 1 unless zeroBased.
  void SetChannelLabel(ERoute direction, int chIdx, const char* format, bool zeroBased = false);
  const char* GetChannelLabel(ERoute direction, int chIdx) const;

  // Called on the audio thread. Hand the host's buffers of the next block to the connected
  // records from idx on, one host pointer per connected record; a null pointer (or a null
  // list) is a missing channel: a missing input reads as silence, a missing output is
  // discarded. Single-precision inputs are converted to double piece by piece during the
  // dispatch, which takes nFrames from ProcessBuffers or PassThroughBuffers.
  void AttachBuffers(ERoute direction, int idx, int n, double** ppData);
  void AttachBuffers(ERoute direction, int idx, int n, float** ppData, int nFrames);

  // Called on the audio thread. The tag chooses the host's sample type; its value is ignored.
  void ProcessBuffers(double tag, int nFrames);
  void ProcessBuffers(float tag, int nFrames);
  void PassThroughBuffers(double tag, int nFrames);
  void PassThroughBuffers(float tag, int nFrames);
  // Adds the processed block into the host's single-precision outputs.
  void ProcessBuffersAccumulating(int nFrames);
  // Called on the audio thread: one whole block for a binding whose host hands one pointer
  // per channel record. The first nInputsConnected inputs are connected (a null pointer
  // reads as silence), every output is; the block runs through ProcessBlock, or passes
  // through when bypassed. S is float or double.
  template <typename S>
  void ProcessHostBlock(S** inputs, int nInputsConnected, S** outputs, int nFrames);
  void ZeroScratchBuffers();

  // Called outside processing: resizes (and zeroes) every scratch buffer.
  void SetBlockSize(int blockSize);
  void InitLatencyDelay();

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  int GetTailSize() const { return mTailSize; }
  bool GetBypassed() const { return mBypassed; }
  bool GetRenderingOffline() const { return mRenderingOffline; }
  int GetPlugType() const { return mPlugType; }
  bool DoesMIDIIn() const { return mDoesMidiIn; }
  bool DoesMIDIOut() const { return mDoesMidiOut; }
  bool DoesMPE() const { return mDoesMPE; }

  const ITransportInfo& GetTransportInfo() const { return mTransportInfo; }
  double GetTempo() const { return mTransportInfo.mTempo; }
  double GetSamplePos() const { return mTransportInfo.mSamplePos; }
  double GetPPQPos() const { return mTransportInfo.mPPQPos; }
  bool GetTransportIsRunning() const { return mTransportInfo.mTransportIsRunning; }
  // 0 when the tempo is not above 0.
  double GetSamplesPerBeat() const;

  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBypassed(bool bypassed) { mBypassed = bypassed; }
  void SetRenderingOffline(bool offline) { mRenderingOffline = offline; }
  void SetTransportInfo(const ITransportInfo& info) { mTransportInfo = info; }

protected:
  int mPlugType = 0;
  bool mDoesMidiIn = false;
  bool mDoesMidiOut = false;
  bool mDoesMPE = false;
  int mLatency = 0;
  double mSampleRate = 48000.0;
  int mBlockSize = 0;
  int mTailSize = 0;
  bool mBypassed = false;
  bool mRenderingOffline = false;
  ITransportInfo mTransportInfo;

private:
  enum class EDispatch
  {
    kProcess,
    kPassThrough,
    kAccumulate,
  };
  using ChannelData = IChannelData<float, double>;

  void Dispatch(EDispatch mode, int nFrames, bool hostFloat);
  // Whether every connected record holds a host single-precision buffer.
  bool HostBuffersAreFloat() const;
  bool RunFloatPiece(int offset, int nFrames);
  void PreparePiece(int offset, int nFrames);
  void RunPiece(EDispatch mode, int nFrames);
  void FinishPiece(EDispatch mode, int offset, int nFrames);
  void SilenceHostOutputs(EDispatch mode, int nFrames);
  void ReleaseHostBuffers();
  // End of the channel range [idx, idx + n) clipped to the records, without overflow.
  int RangeEnd(ERoute direction, int idx, int n) const
  {
    const long end = static_cast<long>(idx) + (n > 0 ? n : 0);
    const long nChans = MaxNChannels(direction);
    return static_cast<int>(end < nChans ? end : nChans);
  }
  double** ProcessingArray(ERoute direction);

  std::vector<IOConfig> mIOConfigs;
  std::vector<double*> mProcessingPtrs[2];
  std::vector<float*> mFloatPtrs[2];
  std::vector<ChannelData> mChannelData[2];
  std::unique_ptr<NChanDelayLine<double>> mLatencyDelay;
  const SampleConverters& mConverters = SampleConverters::Best();
};
