/*
 * Plays the host for one plug-in instance: it loads the bundle, sets up processing, embeds the
 * editor view in an X11 window and can feed audio from a separate thread. Create must succeed
 * before Open or StartAudio, since both use mPlug. Open and Close bracket the life of a view and
 * its window, while StartAudio and StopAudio bracket the audio thread, independently of the
 * editor. Input and capture calls go through mUser.
 */
#include "EditorRig.h"

#include "RealtimeProbe.h"

#include <cmath>
#include <cstdlib>

using namespace Steinberg;

namespace vst3editor
{
vst3host::Module* TheModule(std::string& error)
{
  // Both statics are initialised once per process, so a failed load is not retried and every later
  // call reports the same error. loadError comes first because the module's initialiser writes to
  // it.
  static std::string loadError;
  static std::unique_ptr<vst3host::Module> module = []
  {
    const char* path = std::getenv("BRACKLE_VST3_BUNDLE");
    if (!path || !*path)
    {
      loadError = "BRACKLE_VST3_BUNDLE is not set";
      return std::unique_ptr<vst3host::Module>();
    }
    return vst3host::Module::Load(path, loadError);
  }();
  error = loadError;
  return module.get();
}

bool EditorRig::Create(std::string& error)
{
  vst3host::Module* module = TheModule(error);
  if (!module) return false;
  vst3host::ClassInfo info;
  if (!module->FindClass(info, "BRACKLE"))
  {
    error = "no class BRACKLE in the bundle";
    return false;
  }
  mPlug = vst3host::PluginInstance::Create(*module, info, mHostApp, error);
  if (!mPlug) return false;
  mPlug->ActivateMainBuses();
  if (mPlug->Setup(48000.0, 512, Vst::kSample32) != kResultOk)
  {
    error = "setupProcessing refused";
    return false;
  }
  // The 512 frames and 48000 Hz given here and to Setup must match the constants in AudioLoop.
  mBuffers.Prepare(mPlug->Component(), Vst::kSample32, 512, 48000.0);
  if (!mX.Ok())
  {
    error = "no X server";
    return false;
  }
  return true;
}

EditorRig::~EditorRig()
{
  DestroyInstance();
}

void EditorRig::DestroyInstance()
{
  // The audio thread uses mPlug and the view came from its controller, so both go before the
  // instance. A second call finds nothing left to stop or close.
  StopAudio();
  Close();
  mPlug.reset();
}

IPlugView* EditorRig::CreateView()
{
  mView = mPlug->Controller()->createView(Vst::ViewType::kEditor);
  return mView;
}

tresult EditorRig::Attach()
{
  ViewRect size;
  if (mView->getSize(&size) != kResultTrue) return kResultFalse;
  // The window takes the view's own size and has to exist before attached, which receives its
  // handle.
  mX.CreateWindow(size.getWidth(), size.getHeight());
  mView->setFrame(&mFrame);
  return mView->attached(mX.Handle(), kPlatformTypeX11EmbedWindowID);
}

bool EditorRig::Open(std::string& why)
{
  if (!CreateView())
  {
    why = "createView(\"editor\") returned null";
    return false;
  }
  if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
  {
    why = "X11EmbedWindowID is not supported";
    return false;
  }
  if (Attach() != kResultTrue)
  {
    why = "attached() refused";
    return false;
  }
  return true;
}

void EditorRig::Close()
{
  if (!mView) return;
  // The view leaves the window while the window still exists; destroying the window first would
  // pull the parent from under it.
  mView->removed();
  ReleaseView();
  mX.DestroyWindow();
}

void EditorRig::ReleaseView()
{
  if (!mView) return;
  // Clears the view's pointer to mFrame, which belongs to this rig, before the reference is given
  // up.
  mView->setFrame(nullptr);
  mView->release();
  mView = nullptr;
}

Image EditorRig::WaitSettled(std::chrono::milliseconds limit)
{
  return mUser.WaitSettled(limit);
}

Image EditorRig::CaptureAfter(std::chrono::milliseconds span)
{
  return mUser.CaptureAfter(span);
}

void EditorRig::Drag(int x, int y, int dx, int dy, int steps)
{
  mUser.Drag(x, y, dx, dy, steps);
}

void EditorRig::Click(int x, int y)
{
  mUser.Click(x, y);
}

void EditorRig::Tap(unsigned long keysym)
{
  mUser.Tap(keysym);
}

void EditorRig::Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
  mUser.Tap(keysym, modifiers);
}

std::vector<X11Host::Key> EditorRig::WaitHostKeys(size_t count, std::chrono::milliseconds limit)
{
  std::vector<X11Host::Key> keys;
  const auto end = std::chrono::steady_clock::now() + limit;
  // Keys are collected in slices of 20 ms, so the result can hold more than count keys, or fewer
  // when the limit passes.
  while (keys.size() < count && std::chrono::steady_clock::now() < end)
  {
    mLoop.RunFor(20ms);
    for (const X11Host::Key& key : mX.TakeKeys())
      keys.push_back(key);
  }
  return keys;
}

void EditorRig::StartAudio(double amplitude, bool beats)
{
  // Lets a caller change the signal while audio runs; assigning to a thread that is still joinable
  // would end the program.
  StopAudio();
  mPlug->Start();
  mAudioRunning = true;
  mAudio = std::thread([this, amplitude, beats] { AudioLoop(amplitude, beats); });
}

void EditorRig::StopAudio()
{
  if (!mAudio.joinable()) return;
  mAudioRunning = false;
  // Joining first guarantees that no process call is under way when the plug-in is stopped.
  mAudio.join();
  mPlug->Stop();
}

void EditorRig::AudioLoop(double amplitude, bool beats)
{
  constexpr int kFrames = 512;
  constexpr double kRate = 48000.0;
  double block[kFrames];
  double phase = 0.0;
  long frame = 0;
  const double step = 2.0 * M_PI * 441.0 / 48000.0;
  auto next = std::chrono::steady_clock::now();
  while (mAudioRunning.load())
  {
    RealtimeCounts counts;
    {
      // The probe spans signal generation as well as the process call, so an allocation or lock in
      // either is counted.
      RealtimeProbe probe;
      for (int i = 0; i < kFrames; ++i)
      {
        double gain = amplitude;
        if (beats)
        {
          // t counts beats at two per second: frame 36000 gives 1.5, halfway through beat 1. The
          // accent depends on the beat number alone and lies between 0.45 and 1; the decay falls
          // from 0.93 at the beat to about 0.24 halfway.
          const double t = static_cast<double>(frame + i) / kRate * 2.0;
          const double beat = std::floor(t);
          gain *= (0.45 + 0.55 * std::fabs(std::sin(beat * 12.9898))) *
                  (0.18 + 0.75 * std::exp(-5.0 * (t - beat)));
        }
        block[i] = gain * std::sin(phase + step * i);
      }
      // Carries the phase into the next block so the sine has no jump, and wraps it to keep it
      // small.
      phase = std::fmod(phase + step * kFrames, 2.0 * M_PI);
      frame += kFrames;
      for (int channel = 0; channel < mBuffers.InputChannels(0); ++channel)
        mBuffers.SetInput(0, channel, block, kFrames);
      mBuffers.Process(mPlug->Processor(), kFrames);
      counts = probe.Stop();
    }
    mAllocations += static_cast<int>(counts.allocations);
    mLocks += static_cast<int>(counts.locks);
    ++mBlocks;
    // Advances from the previous deadline, not from the current time, so late wake-ups do not add
    // up; a block lasts 10666 µs after integer division.
    next += std::chrono::microseconds(kFrames * 1000000 / 48000);
    std::this_thread::sleep_until(next);
  }
}
} // namespace vst3editor
