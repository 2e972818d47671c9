#pragma once

// A host around one BRACKLE instance with its editor: the bundle (BRACKLE_VST3_BUNDLE) loaded
// with dlopen, the instance set up for processing, a top-level X11 window, the host's run loop
// offered through the plug frame, and the editor view opened and closed through IPlugView.
#include "HostApplication.h"
#include "HostRunLoop.h"
#include "Image.h"
#include "Module.h"
#include "PlugFrame.h"
#include "PluginInstance.h"
#include "ProcessBuffers.h"
#include "ScreenUser.h"
#include "X11Host.h"

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vst3editor
{
using namespace std::chrono_literals;

constexpr int kEditorWidth = 1024;
constexpr int kEditorHeight = 627;
constexpr int kParamCount = 5;

// The bundle, loaded once per process; null with a message when it cannot be loaded.
vst3host::Module* TheModule(std::string& error);

class EditorRig
{
public:
  // Loads, creates and sets up the instance (48 kHz, 512 frames, 32-bit), not yet processing.
  bool Create(std::string& error);
  ~EditorRig();

  vst3host::PluginInstance& Plug() { return *mPlug; }
  Steinberg::Vst::IEditController* Controller() { return mPlug->Controller(); }
  vst3host::ComponentHandler& Handler() { return mPlug->Handler(); }
  vst3host::HostRunLoop& Loop() { return mLoop; }
  vst3host::PlugFrame& Frame() { return mFrame; }
  X11Host& X() { return mX; }
  ScreenUser& User() { return mUser; }
  Steinberg::IPlugView* View() { return mView; }

  // createView("editor"); null when the instance offers none.
  Steinberg::IPlugView* CreateView();
  // A fresh host window of the view's size, setFrame, attached(window, X11EmbedWindowID).
  Steinberg::tresult Attach();
  // CreateView and Attach; false (with the reason) on any refusal.
  bool Open(std::string& why);
  // removed(), setFrame(null), release; the host window goes as a host's would.
  void Close();
  // setFrame(null) and the host's release of the view.
  void ReleaseView();
  // Takes the instance down as a host does when the track goes (editor closed first).
  void DestroyInstance();

  // Services the run loop and captures the window until the picture has stopped changing
  // (three equal captures in a row) and is not blank; the last capture, or empty on timeout.
  Image WaitSettled(std::chrono::milliseconds limit = 20s);
  // Services the run loop for span, then captures.
  Image CaptureAfter(std::chrono::milliseconds span);

  // A pointer drag with the left button from (x, y) by (dx, dy) in steps, servicing the loop.
  void Drag(int x, int y, int dx, int dy, int steps = 10);
  void Click(int x, int y);
  void Tap(unsigned long keysym);
  void Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers);
  // Services the loop until the host's window received count key events or limit passed.
  std::vector<X11Host::Key> WaitHostKeys(size_t count, std::chrono::milliseconds limit = 10s);

  // Audio on a thread of its own: blocks of a 441 Hz sine (amplitude 0 for silence), paced
  // at about real time; with beats, two accented beats a second that decay as music's do, so
  // the peak meter moves as well. Start enables processing; Stop joins and disables it.
  void StartAudio(double amplitude, bool beats = false);
  void StopAudio();
  long BlocksProcessed() const { return mBlocks.load(); }
  int AudioThreadAllocations() const { return mAllocations.load(); }
  int AudioThreadLocks() const { return mLocks.load(); }

private:
  void AudioLoop(double amplitude, bool beats);

  vst3host::HostApplication mHostApp{"BRACKLE editor harness"};
  std::unique_ptr<vst3host::PluginInstance> mPlug;
  vst3host::ProcessBuffers mBuffers;
  vst3host::HostRunLoop mLoop;
  vst3host::PlugFrame mFrame{mLoop};
  X11Host mX;
  ScreenUser mUser{mX, [this](std::chrono::milliseconds span) { mLoop.RunFor(span); }};
  Steinberg::IPlugView* mView = nullptr;
  std::thread mAudio;
  std::atomic<bool> mAudioRunning{false};
  std::atomic<long> mBlocks{0};
  std::atomic<int> mAllocations{0};
  std::atomic<int> mLocks{0};
};
} // namespace vst3editor
