#pragma once

#include "Config.h"
#include "HostIdentification.h"
#include "IPlugQueue.h"
#include "IPlugStructs.h"
#include "IPluginBase.h"
#include "IdleTimer.h"
#include "Timer.h"

#include <cstdint>
#include <memory>
#include <vector>

class TextBuffer;

// A parameter value on its way from the processor to the editor.
struct ParamTuple
{
  int idx = 0;
  double value = 0.0;
};

constexpr int kParamChangeQueueSize = 512;
constexpr int kMidiQueueSize = 32;
constexpr int kSysExQueueSize = 4;

// API-independent control side of an instance: routes editor edits and messages to the
// parameters, the host and the audio thread, declares the host-notification hooks a binding
// implements, owns the idle timer and the queues between the audio thread and the editor,
// and records which host it runs in.
//
// Everything here runs on the host's UI thread except the audio-thread ends of the queues:
// the audio thread pops mMidiMsgsFromEditor and mSysExDataFromEditor and pushes
// mMidiMsgsFromProcessor; the UI thread does the reverse. Those ends never allocate or lock.
class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(Config config, EAPI api);
  // Stops the idle timer before anything else goes away.
  ~IPlugAPIBase() override;

  // data holds doubles, one per parameter, starting firstValue doubles in. Equal when every
  // parameter's value and its stored double agree as floats to within 0.00001.
  virtual bool CompareState(const uint8_t* data, int firstValue) const;
  virtual bool OnHostRequestingAboutBox() { return false; }
  virtual bool OnHostRequestingProductHelp() { return false; }
  // Called by SetHost once the host is known.
  virtual void OnHostIdentified() {}
  // Appends 0 .. count-1 when 1 <= count < NParams(); otherwise leaves results as they are.
  virtual void OnHostRequestingImportantParameters(int count, std::vector<int>& results);
  // Only the default view (0 x 0) is supported.
  virtual bool OnHostRequestingSupportedViewConfiguration(int width, int height)
  {
    return width + height == 0;
  }
  virtual void OnHostSelectedViewConfiguration(int, int) {}
  // No note names: text becomes empty.
  virtual bool GetMidiNoteText(int noteNumber, TextBuffer& text) const;
  virtual void* GetAAXViewInterface() { return nullptr; }
  // Called on every idle tick, editor open or not.
  virtual void OnIdle() {}
  virtual void GetTrackColor(int& red, int& green, int& blue)
  {
    red = 0;
    green = 0;
    blue = 0;
  }
  virtual void GetTrackName(TextBuffer&) {}
  virtual int GetTrackIndex() { return 0; }
  virtual void GetTrackNamespace(TextBuffer&) {}
  virtual int GetTrackNamespaceIndex() { return 0; }
  // Queues (paramIdx, plain value) for the editor; dropped when the queue is full or the
  // index is outside the parameter list. A normalised value is first converted through the
  // parameter's shape.
  virtual void SendParameterValueFromAPI(int paramIdx, double value, bool normalized);
  // Called by SetHost before OnHostIdentified.
  virtual void HostSpecificInit() {}

  // Host notifications, for the binding to implement. Values are normalised.
  virtual bool EditorResize(int, int) { return false; }
  virtual void BeginInformHostOfParamChange(int) {}
  virtual void EndInformHostOfParamChange(int) {}
  virtual void InformHostOfParamChange(int, double) {}
  // Audio thread: hands one message to the host's output. False when nothing was sent.
  virtual bool TransmitMidiMsgFromProcessor(const IMidiMsg&) { return false; }
  virtual bool TransmitSysExDataFromProcessor(const SysExData&) { return false; }

  // Editor delegate operations, UI thread.
  void DirtyParametersFromUI() override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  bool EditorResizeFromUI(int width, int height, bool needsPlatformResize) override;
  void SendMidiMsgFromUI(const IMidiMsg& msg) override;
  void SendSysexMsgFromUI(const ISysEx& msg) override;
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  // Queued for the audio thread; dropped when the queue is full.
  void DeferMidiMsg(const IMidiMsg& msg) override;
  // Queued for the audio thread as a SysExData record; dropped when the queue is full. A
  // message larger than the record (SysExData::kMaxBytes), or of negative size, is refused
  // whole: a cut system-exclusive message would reach the device without its end byte.
  void DeferSysexMsg(const ISysEx& msg) override;

  // Sets parameter paramIdx from a normalised value, tells the host the value the parameter
  // took, then calls OnParamChange(paramIdx, kParamSourceUI, -1). An index outside the
  // parameter list does nothing.
  void SetParameterValue(int paramIdx, double value);

  // Identifies the host from its application name (see HostIdentification.h) and records
  // its version (PackHostVersion), then calls HostSpecificInit() and OnHostIdentified().
  void SetHost(const char* hostName, int version);
  EHost GetHost() const { return static_cast<EHost>(mHost); }

  // (Re)creates the idle timer: every kIdleTimerIntervalMs on the host's run loop, OnTimer.
  // An existing idle timer is stopped and replaced.
  void CreateTimer();
  // One idle tick: queued processor MIDI and system-exclusive data go to the editor
  // (SendMidiMsgFromDelegate, SendSysexMsgFromDelegate), then OnIdle().
  void OnTimer(Timer& timer);

protected:
  std::unique_ptr<Timer> mTimer;
  // Filled by SendParameterValueFromAPI; nothing drains it in this product.
  IPlugQueue<ParamTuple> mParamChangeFromProcessor{kParamChangeQueueSize};
  // UI thread -> audio thread.
  IPlugQueue<IMidiMsg> mMidiMsgsFromEditor{kMidiQueueSize};
  // Audio thread -> UI thread, drained by the idle tick.
  IPlugQueue<IMidiMsg> mMidiMsgsFromProcessor{kMidiQueueSize};
  // UI thread -> audio thread.
  IPlugQueue<SysExData> mSysExDataFromEditor{kSysExQueueSize};
  // Audio thread -> UI thread, drained by the idle tick.
  IPlugQueue<SysExData> mSysExDataFromProcessor{kSysExQueueSize};
  // The binding's working record when it sends queued system-exclusive data to the host.
  SysExData mSysexBuf{};
};
