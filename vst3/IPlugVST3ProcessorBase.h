#pragma once

#include "IMidiQueueBase.h"
#include "IPlugProcessor.h"
#include "IPlugQueue.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/vst/vstbus.h"

#include <atomic>

class IPlugAPIBase;
class SingleComponentEffect;

// Processor side of the VST 3 instance: bus creation and negotiation, and the five steps of
// one process call (transport, parameter changes, MIDI in, audio, MIDI out). Everything
// called from Process runs on the audio thread and neither allocates nor locks.
class IPlugVST3ProcessorBase : public IPlugProcessor
{
public:
  static constexpr Steinberg::Vst::ParamID kBypassParamID = 0x10000;
  static constexpr Steinberg::Vst::ParamID kPresetParamID = 0x10001;
  static constexpr Steinberg::Vst::ParamID kMIDICCParamStartID = 0x10002;
  static constexpr int kMIDICCsPerChannel = 130;
  // Largest maxSamplesPerBlock a setup may ask for; bigger ones are refused rather than
  // allocating scratch buffers the machine cannot hold.
  static constexpr int kMaxBlockSize = 1 << 20;

  IPlugVST3ProcessorBase(const Config& config, IPlugAPIBase& plug);

  // Creates the audio and event buses of the layouts with the most buses.
  void Initialize(SingleComponentEffect& effect);
  // The host's proposal; acceptsEveryArrangement for hosts whose proposals are taken as
  // they stand.
  bool SetBusArrangements(SingleComponentEffect& effect, bool acceptsEveryArrangement,
                          const Steinberg::Vst::SpeakerArrangement* inputs, int numIns,
                          const Steinberg::Vst::SpeakerArrangement* outputs, int numOuts);
  // Between blocks: sizes the MIDI output queue for blocks of blockSize frames.
  void ResizeMidiOutputQueue(int blockSize) { mMidiOutputQueue.Resize(blockSize); }

  void Process(Steinberg::Vst::ProcessData& data, const Steinberg::Vst::ProcessSetup& setup,
               Steinberg::Vst::BusList& audioInputBuses, Steinberg::Vst::BusList& audioOutputBuses,
               IPlugQueue<IMidiMsg>& midiFromEditor, IPlugQueue<IMidiMsg>& midiFromProcessor,
               IPlugQueue<SysExData>& sysexFromEditor, SysExData& sysexScratch);

  void PrepareProcessContext(Steinberg::Vst::ProcessData& data,
                             const Steinberg::Vst::ProcessSetup& setup);
  void ProcessParameterChanges(Steinberg::Vst::ProcessData& data,
                               IPlugQueue<IMidiMsg>& midiFromProcessor);
  void ProcessMidiIn(Steinberg::Vst::IEventList* eventList, IPlugQueue<IMidiMsg>& midiFromEditor,
                     IPlugQueue<IMidiMsg>& midiFromProcessor);
  void ProcessAudio(Steinberg::Vst::ProcessData& data, const Steinberg::Vst::ProcessSetup& setup,
                    Steinberg::Vst::BusList& audioInputBuses,
                    Steinberg::Vst::BusList& audioOutputBuses);
  void ProcessMidiOut(IPlugQueue<SysExData>& sysexFromEditor, SysExData& sysexScratch,
                      Steinberg::Vst::IEventList* outputEvents, int nFrames);

  bool SendMidiMsg(const IMidiMsg& msg) override;

  // The bypassed flag as the UI thread may read it while the audio thread runs.
  bool GetBypassedShared() const { return mBypassedShared.load(std::memory_order_relaxed); }
  const Steinberg::Vst::ProcessContext& GetProcessContext() const { return mProcessContext; }
  const IMidiQueueBase& GetMidiOutputQueue() const { return mMidiOutputQueue; }
  bool GetSidechainActive() const { return mSidechainActive; }

private:
  void CreateAudioBuses(SingleComponentEffect& effect, int inConfigIdx, int outConfigIdx);
  void SetBypassedFromHost(bool bypassed);

  int mMaxNInChans = 0;
  IPlugAPIBase& mPlug;
  Steinberg::Vst::ProcessContext mProcessContext{};
  bool mTransportDerived = false;
  IMidiQueueBase mMidiOutputQueue{512};
  bool mSidechainActive = false;
  std::atomic<bool> mBypassedShared{false};
};
