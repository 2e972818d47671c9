#pragma once

// A host around the plug-in and its LV2 UI, as jalv or Ardour are: the plug-in instantiated
// through lilv and run on an audio thread of its own at about real time, the UI module
// dlopened and instantiated through lv2ui_descriptor into a top-level X11 window, and the two
// joined only by the port protocol. The test thread is the host's UI thread: it calls the
// UI's idle function, hands the UI the plug-in's notify events and host-side control
// changes as port events, and records what the UI writes and touches.
#include "LV2Rig.h"
#include "ScreenUser.h"
#include "X11Host.h"

#include <lv2/ui/ui.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lv2ui
{
using namespace std::chrono_literals;

constexpr int kEditorWidth = 1024;
constexpr int kEditorHeight = 627;
constexpr int kParamCount = 5;

// What the UI did to the host, in order.
struct UIEvent
{
  enum Kind
  {
    kTouchGrab,
    kWrite,
    kTouchRelease
  } kind;
  uint32_t port;
  float value; // plain value of a write
};

// One atom message the UI wrote to the control port.
struct UIMessage
{
  LV2_URID type = 0; // the object's type
  bool fresh = false;
};

class LV2UIRig
{
public:
  LV2UIRig();
  ~LV2UIRig();
  LV2UIRig(const LV2UIRig&) = delete;
  LV2UIRig& operator=(const LV2UIRig&) = delete;

  // The plug-in instance and the UI module; false with the reason.
  bool Create(std::string& why);
  // A fresh host window, the UI instantiated into it, the current control values sent as
  // port events (as hosts do after instantiation).
  bool Open(std::string& why);
  // The UI's cleanup and the host window's end.
  void Close();
  bool IsOpen() const { return mUI != nullptr; }

  // Host-side control change: to the plug-in and as a port event to the UI.
  void SetFromHost(int paramIdx, float plainValue);
  float ControlValue(int paramIdx) const;
  uint32_t ControlPort(int paramIdx) const { return mControlPorts[static_cast<size_t>(paramIdx)]; }
  void ParamRange(int paramIdx, float& min, float& max) const;

  // The host's UI thread for span: idle calls and port events about every 10 ms.
  void RunFor(std::chrono::milliseconds span);
  // One turn of it: the waiting port events, then one idle call.
  void ServiceOnce();
  // The longest idle call since the last call.
  std::chrono::steady_clock::duration TakeLongestIdle();
  ScreenUser& User() { return mUser; }
  X11Host& X() { return mX; }

  std::vector<UIEvent> TakeEvents();
  std::vector<UIMessage> TakeMessages();
  // ui:resize calls, width and height.
  const std::vector<std::pair<int, int>>& Resizes() const { return mResizes; }
  // Port events the host delivered for the notify port since the last call.
  int TakeRepliesDelivered();

  // The audio thread runs from Create on, as a host's does; its input is a 441 Hz sine of
  // this amplitude (0, the start: silence). Resets the block and realtime counts.
  void SetSignal(float amplitude);
  long BlocksProcessed() const { return mBlocks.load(); }
  long AudioThreadAllocations() const { return mAllocations.load(); }
  long AudioThreadLocks() const { return mLocks.load(); }

private:
  static void Write(LV2UI_Controller controller, uint32_t port, uint32_t size,
                    uint32_t protocol, const void* buffer);
  static void Touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);
  static int Resize(LV2UI_Feature_Handle handle, int width, int height);
  void AudioLoop();
  void DeliverNotify();

  X11Host mX;
  ScreenUser mUser{mX, [this](std::chrono::milliseconds span) { RunFor(span); }};
  std::unique_ptr<lv2test::Instance> mPlug;
  std::vector<uint32_t> mControlPorts;
  uint32_t mControlIn = 0;
  uint32_t mNotify = 0;
  std::string mUIPath, mUIBundle, mUIUri;
  void* mModule = nullptr;
  const LV2UI_Descriptor* mDescriptor = nullptr;
  LV2UI_Handle mUI = nullptr;
  const LV2UI_Idle_Interface* mIdle = nullptr;
  LV2UI_Resize mResizeFeature{this, Resize};
  LV2UI_Touch mTouchFeature{this, Touch};
  std::vector<std::pair<int, int>> mResizes;
  std::vector<UIEvent> mEvents;
  std::vector<UIMessage> mMessages;
  int mRepliesDelivered = 0;
  std::chrono::steady_clock::duration mLongestIdle{};

  // Between the UI thread and the audio thread.
  std::mutex mMutex;
  std::vector<std::pair<uint32_t, float>> mToPlugControls;
  std::vector<std::vector<uint8_t>> mToPlugAtoms;
  std::vector<std::vector<uint8_t>> mToUIAtoms;
  std::vector<float> mHostValues; // the host's view of each control port, by parameter

  std::thread mAudio;
  std::atomic<bool> mAudioRunning{false};
  std::atomic<float> mAmplitude{0.0f};
  std::atomic<long> mBlocks{0};
  std::atomic<long> mAllocations{0};
  std::atomic<long> mLocks{0};
};
} // namespace lv2ui
