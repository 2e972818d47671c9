/*
 * Opens a plug-in's editor in a desktop window for a set time, optionally plays a looping signal
 * through the plug-in meanwhile, and can save a picture of the window at the end. Loading,
 * painting and audio blocks share one thread: the dispatch loop in RunEditor also fires the
 * feeder's timer. The plug-in must outlive both the editor and the feeder, which fixes the order
 * of declaration and teardown.
 */
#include "BlockRenderer.h"
#include "Commands.h"
#include "PluginLoader.h"
#include "SignalOptions.h"
#include "Signals.h"
#include "WindowCapture.h"
#include "XErrorHandlers.h"

#include <cmath>
#include <iostream>

namespace
{
// Feeds the open editor's plug-in with audio on the message thread, one block per tick,
// so meters and scopes in the editor have something to show.
class AudioFeeder : private juce::Timer
{
public:
  AudioFeeder(juce::AudioPluginInstance& instance, RawAudio signal, double rate, int block)
      : mInstance(instance), mSignal(std::move(signal)), mBlock(block)
  {
    // The interval is cut to whole milliseconds, so 512 frames at 48000 Hz tick every 10 ms rather
    // than 10.67. The lower bound keeps very short blocks from asking for 0 ms.
    startTimer(std::max(1, static_cast<int>(1000.0 * block / rate)));
  }
  ~AudioFeeder() override { stopTimer(); }

private:
  void timerCallback() override
  {
    RawAudio slice;
    slice.channels = 2;
    // The position wraps at the signal's end and carries over to the next tick, so the loop has no
    // gap. The signal needs at least one frame and a second channel.
    for (int i = 0; i < mBlock; ++i, mPosition = (mPosition + 1) % mSignal.Frames())
    {
      slice.samples.push_back(mSignal.At(mPosition, 0));
      slice.samples.push_back(mSignal.At(mPosition, 1));
    }
    RawAudio ignored;
    // The slice is exactly one block long, so this makes a single processBlock call; the output is
    // dropped.
    RenderBlocks<float>(mInstance, slice, {mBlock}, {}, ignored);
  }

  juce::AudioPluginInstance& mInstance;
  RawAudio mSignal;
  int mBlock;
  std::size_t mPosition = 0;
};
} // namespace

int RunEditor(const CommandLine& line)
{
  if (!CheckUnknownOptions(line, {"seconds", "screenshot", "gen", "rate", "class"})) return 2;
  if (line.Positional().size() != 1)
    return ReportError(
        "usage: editor BUNDLE [--seconds S] [--screenshot FILE.png] [--gen SIGNAL] [--rate SR]", 2);
  const auto seconds = ParseNumber(line.Value("seconds").value_or("2"));
  if (!seconds || *seconds < 0 || *seconds > 3600) return ReportError("bad --seconds", 2);
  std::string error;
  const auto rate = SampleRateOption(line, error);
  if (!rate) return ReportError(error, 2);
  if (!InstallXErrorHandlers())
    return ReportError("the editor needs an X display (run under xvfb-run)", 1);

  constexpr int kBlock = 512;
  LoadedPlugin plugin;
  if (!LoadPlugin(line.Positional()[0], line.Value("class").value_or(""), *rate, kBlock, plugin,
                  error))
    return ReportError(error, 1);
  auto& instance = *plugin.instance;
  RequestStereoLayout(instance);
  instance.prepareToPlay(*rate, kBlock);
  std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
  if (editor == nullptr) return ReportError("the plug-in has no editor", 1);

  // Declared after the plug-in and the editor, so an early return also destroys the feeder first.
  std::unique_ptr<AudioFeeder> feeder;
  if (const auto signal = line.Value("gen"))
  {
    // As many frames as the rate makes one second of signal, which the feeder repeats.
    RawAudio audio;
    if (!GenerateSignal(*signal, *rate, static_cast<std::size_t>(*rate), audio, error))
      return ReportError(error, 2);
    feeder = std::make_unique<AudioFeeder>(instance, std::move(audio), *rate, kBlock);
  }
  editor->setTopLeftPosition(0, 0);
  editor->addToDesktop(0);
  editor->setVisible(true);
  // std::endl flushes, so a process reading the output gets the size while the window is still
  // open.
  std::cout << "{\"width\":" << editor->getWidth() << ",\"height\":" << editor->getHeight() << "}"
            << std::endl;
  juce::MessageManager::getInstance()->runDispatchLoopUntil(
      static_cast<int>(std::lround(*seconds * 1000.0)));

  int result = 0;
  if (const auto path = line.Value("screenshot"))
  {
    auto* peer = editor->getPeer();
    // The picture is taken before teardown because the native window goes away with the editor.
    const auto window =
        peer == nullptr ? 0 : reinterpret_cast<std::uintptr_t>(peer->getNativeHandle());
    if (window == 0 || !CaptureWindowToPng(window, *path, error))
      result = ReportError(window == 0 ? "the editor has no window" : error, 1);
  }
  // The feeder calls into the plug-in and the editor refers to it, so both go before its resources
  // are released.
  feeder.reset();
  editor.reset();
  instance.releaseResources();
  // X errors are reported on stderr but leave the exit code alone.
  if (XErrorCount() > 0)
    std::cerr << "juce-vst3-host: " << XErrorCount() << " X errors while the editor was open\n";
  return result;
}
