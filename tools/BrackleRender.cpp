// brackle-render: renders an audio file, or a built-in demo signal, through the BRACKLE
// VST 3 bundle, loaded and driven exactly as a host does it.
#include "AudioFile.h"
#include "BuildInfo.h"
#include "CLocale.h"
#include "DemoSignal.h"
#include "HostApplication.h"
#include "Module.h"
#include "PluginInstance.h"
#include "ProcessBuffers.h"
#include "RenderOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kExitFailure = 1;
// Returned for a command line that does not parse; the other failures return 1.
constexpr int kExitUsage = 2;
#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86-64";
#else
constexpr const char* kArchitecture = "unknown";
#endif

// Returns the exit code, so that main can report and leave in one statement.
int Fail(const std::string& message, int code = kExitFailure)
{
  std::fprintf(stderr, "brackle-render: %s\n", message.c_str());
  return code;
}

// Up to ten significant digits without trailing zeros: 48000.0 becomes "48000" and 0.5 stays
// "0.5".
std::string Number(double value)
{
  char text[64];
  FormatCLocale(text, sizeof text, "%.10g", value);
  return text;
}

// True for directories as well as files, which matters because a VST 3 bundle is a directory.
bool Exists(const std::string& path)
{
  struct stat st
  {
  };
  return stat(path.c_str(), &st) == 0;
}

// Returns the first candidate that exists, looking near the executable before the user's and the
// system's plug-in folders. If none exists it returns the first one, so that loading fails with a
// concrete path. The list cannot be empty, as the system path is added unconditionally.
std::string DefaultPluginPath()
{
  char exe[PATH_MAX];
  // readlink does not terminate the string, so the length it returns is used below. On failure the
  // candidates near the executable are left out.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::vector<std::string> candidates;
  if (n > 0)
  {
    std::string dir(exe, static_cast<size_t>(n));
    // Cuts the program name: "/opt/x/bin/brackle-render" becomes "/opt/x/bin", and the first
    // candidate is then "/opt/x/bin/../BRACKLE.vst3".
    dir.resize(dir.find_last_of('/'));
    candidates.push_back(dir + "/../BRACKLE.vst3");
    candidates.push_back(dir + "/BRACKLE.vst3");
  }
  if (const char* home = std::getenv("HOME"))
    candidates.push_back(std::string(home) + "/.vst3/BRACKLE.vst3");
  candidates.push_back("/usr/lib/vst3/BRACKLE.vst3");
  for (const std::string& path : candidates)
    if (Exists(path)) return path;
  return candidates.front();
}

void PrintPeak(const char* what, double peak)
{
  char text[96];
  // Zero is handled apart so that silence prints as minus infinity.
  const double db = peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY;
  FormatCLocale(text, sizeof text, "%s peak: %.6f (%.2f dBFS)", what, peak, db);
  std::puts(text);
}

double Peak(const AudioData& audio)
{
  double peak = 0.0;
  for (const auto& channel : audio.channels)
    for (double v : channel)
      peak = std::max(peak, std::fabs(v));
  return peak;
}

// The result has two channels, so the mono arrangement in main is not requested for the demo
// signal.
AudioData DemoInput(const RenderOptions& options)
{
  StereoBuffer demo = MakeDemoSignal(options.demoSampleRate, options.demoSeconds);
  AudioData audio;
  audio.sampleRate = demo.sampleRate;
  audio.channels = {std::move(demo.left), std::move(demo.right)};
  return audio;
}

// A parameter setting resolved against the controller: its ID and normalised values.
struct ResolvedChange
{
  ParamID id = 0;
  double from = 0.0; // plain
  double to = 0.0;   // plain; equal to `from` for a fixed setting
};

// Looks a parameter up by name and checks a plain value against its range, which is found by
// converting the normalised ends 0 and 1. `id` is written only on success and `error` only on
// failure.
bool Resolve(const vst3host::PluginInstance& plug, const std::string& name, double value,
             ParamID& id, std::string& error)
{
  const std::optional<vst3host::ParameterInfo> info = plug.FindParameter(name);
  if (!info)
  {
    error = "unknown parameter \"" + name + "\"; --list-params shows the names";
    return false;
  }
  const double a = plug.ToPlain(info->id, 0.0);
  const double b = plug.ToPlain(info->id, 1.0);
  // Sorted, because a parameter may map normalised 0 to its larger plain value.
  const double lo = std::min(a, b), hi = std::max(a, b);
  // Accepts values that miss an end by rounding: for a range of 0 to 100 the slack is 1e-7.
  const double slack = (hi - lo) * 1e-9;
  std::string units = info->units;
  while (!units.empty() && units.back() == ' ')
    units.pop_back();
  // Written as a negated "in range" test so that NaN is refused too.
  if (!(value >= lo - slack && value <= hi + slack))
  {
    error = "value " + Number(value) + " out of range for " + info->title + " (" + Number(lo) +
            " to " + Number(hi) + (units.empty() ? "" : " " + units) + ")";
    return false;
  }
  id = info->id;
  return true;
}

// The clamp takes back the slack that Resolve allows, so the plug-in is not sent a value outside 0
// to 1.
double Normalized(const vst3host::PluginInstance& plug, ParamID id, double plain)
{
  return std::clamp(plug.ToNormalized(id, plain), 0.0, 1.0);
}

void ListParameters(const vst3host::PluginInstance& plug)
{
  for (const vst3host::ParameterInfo& info : plug.Parameters())
  {
    const double lo = plug.ToPlain(info.id, 0.0), hi = plug.ToPlain(info.id, 1.0);
    const double def = plug.ToPlain(info.id, info.defaultNormalized);
    std::printf("%-8u %-24s %s to %s%s%s, default %s%s\n", info.id, info.title.c_str(),
                Number(lo).c_str(), Number(hi).c_str(), info.units.empty() ? "" : " ",
                info.units.c_str(), Number(def).c_str(),
                (info.flags & Vst::ParameterInfo::kIsBypass) ? " (bypass)" : "");
  }
}

// Percentage on stderr, redrawn in place with a carriage return and printed only when the whole
// number changes. The total is at least 1, which keeps the division defined for empty input.
class Progress
{
public:
  Progress(bool enabled, int total) : mEnabled(enabled), mTotal(std::max(total, 1)) {}
  void Update(int done)
  {
    if (!mEnabled) return;
    const int percent = static_cast<int>(100.0 * done / mTotal);
    if (percent == mShown) return;
    mShown = percent;
    std::fprintf(stderr, "\rbrackle-render: %3d%%", percent);
    if (percent == 100) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

private:
  bool mEnabled;
  int mTotal;
  // No real percentage equals -1, so the first update prints even at 0%.
  int mShown = -1;
};
} // namespace

int main(int argc, char** argv)
{
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, options, error))
    return Fail(error + "\n" + RenderUsage(), kExitUsage);
  if (options.help)
  {
    std::fputs(RenderUsage(), stdout);
    return 0;
  }
  if (options.version)
  {
    // The date is the source's (the commit's), so every build of one commit prints the same.
    std::printf("brackle-render " BRACKLE_VERSION_TEXT "\n"
                "v" BRACKLE_VERSION_TEXT " (%s), built on " BRACKLE_SOURCE_DATE
                " at %.5s, commit " BRACKLE_SOURCE_COMMIT "\n",
                kArchitecture, BRACKLE_SOURCE_TIME);
    return 0;
  }

  // Input and output first: no plug-in is loaded for a command that cannot succeed.
  AudioData input;
  if (!options.listParameters)
  {
    if (options.inputPath.empty())
      input = DemoInput(options);
    else if (!Exists(options.inputPath))
      return Fail("no input file " + options.inputPath);
    else if (!ReadAudioFile(options.inputPath, input, error))
      return Fail(error);
    // Further channels would have no place in the mono and stereo handling below.
    if (input.channels.size() > 2)
      return Fail("only mono and stereo input is supported; " + options.inputPath + " has " +
                  std::to_string(input.channels.size()) + " channels");
    if (options.outputPath.empty()) options.outputPath = DefaultOutputPath(options.inputPath);
    if (!IsKnownOutputFormat(options.outputPath))
      return Fail("unknown output format for " + options.outputPath +
                  " (use .wav, .aif, .aiff or .flac)");
    // Checked before anything is written. The demo signal has no input file to protect.
    if (!options.inputPath.empty() && SameFile(options.inputPath, options.outputPath))
      return Fail("refusing to overwrite the input file " + options.inputPath);
  }

  const std::string pluginPath =
      options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath;
  // Declared before `host` and `plug`, so it is destroyed after them on every return: the library
  // must stay loaded while objects made from it exist.
  std::unique_ptr<vst3host::Module> module = vst3host::Module::Load(pluginPath, error);
  if (!module) return Fail(error);
  vst3host::ClassInfo classInfo;
  if (!module->FindClass(classInfo, options.className))
    return Fail(options.className.empty()
                    ? "no audio effect class in " + pluginPath
                    : "no class \"" + options.className + "\" in " + pluginPath);
  vst3host::HostApplication host("brackle-render");
  std::unique_ptr<vst3host::PluginInstance> plug =
      vst3host::PluginInstance::Create(*module, classInfo, host, error);
  if (!plug) return Fail(error);
  if (!plug->Controller()) return Fail(classInfo.name + " has no edit controller");

  // Listing needs neither audio input nor active buses, so it ends before the setup.
  if (options.listParameters)
  {
    ListParameters(*plug);
    return 0;
  }

  std::vector<ResolvedChange> changes;
  for (const ParameterSetting& s : options.settings)
  {
    ResolvedChange change;
    if (!Resolve(*plug, s.name, s.value, change.id, error)) return Fail(error);
    // Equal ends mark a fixed setting, which the render loop sends once, in the first block.
    change.from = change.to = s.value;
    changes.push_back(change);
  }
  for (const ParameterRamp& r : options.ramps)
  {
    ResolvedChange change;
    // Both ends of the ramp must be in range; the two calls resolve to the same parameter.
    if (!Resolve(*plug, r.name, r.from, change.id, error) ||
        !Resolve(*plug, r.name, r.to, change.id, error))
      return Fail(error);
    change.from = r.from;
    change.to = r.to;
    changes.push_back(change);
  }
  std::optional<vst3host::ParameterInfo> bypass;
  // The assignment runs only if bypass was requested, so from here on `bypass` holds a value
  // exactly when it must be applied.
  if (options.bypass && !(bypass = plug->BypassParameter()))
    return Fail(classInfo.name + " has no bypass parameter");

  // An explicit 64 is binding. With neither 32 nor 64 given, 64-bit is tried first and 32-bit is
  // the fallback.
  int32 sampleSize = options.precision == 32 ? kSample32 : kSample64;
  if (plug->Processor()->canProcessSampleSize(sampleSize) != kResultOk)
  {
    if (options.precision == 64) return Fail(classInfo.name + " cannot process 64-bit samples");
    sampleSize = kSample32;
    if (plug->Processor()->canProcessSampleSize(sampleSize) != kResultOk)
      return Fail(classInfo.name + " cannot process 32-bit samples");
  }

  // The order matters: VST 3 expects bus arrangement and processing setup before activation, and
  // the buffers are prepared from the component once its buses are settled.
  plug->ActivateMainBuses();
  const int fileChannels = static_cast<int>(input.channels.size());
  // Asks for mono in and stereo out. The result is not checked, because the loop below copes with
  // either input width.
  if (fileChannels == 1) plug->SetMainArrangement(1, 2);
  if (plug->Setup(input.sampleRate, options.blockSize, sampleSize) != kResultOk)
    return Fail(classInfo.name + " refuses a sample rate of " + Number(input.sampleRate) +
                " Hz at block size " + std::to_string(options.blockSize));

  vst3host::ProcessBuffers buffers;
  buffers.Prepare(plug->Component(), sampleSize, options.blockSize, input.sampleRate);
  if (buffers.OutputBuses() == 0 || buffers.OutputChannels(0) == 0)
    return Fail(classInfo.name + " has no audio output");
  if (plug->Start() != kResultOk) return Fail("activating " + classInfo.name + " failed");

  // This updates the controller only; the processor gets the same values through the parameter
  // changes of the first block.
  for (const ResolvedChange& change : changes)
    plug->SetControllerValue(change.id, Normalized(*plug, change.id, change.from));
  if (bypass) plug->SetControllerValue(bypass->id, 1.0);

  const int frames = input.Frames();
  // A plug-in without an input bus is rendered with no input channels.
  const int inChannels = buffers.InputBuses() ? buffers.InputChannels(0) : 0;
  const int outChannels = buffers.OutputChannels(0);
  AudioData output;
  output.sampleRate = input.sampleRate;
  output.channels.assign(static_cast<size_t>(outChannels),
                         std::vector<double>(static_cast<size_t>(frames), 0.0));
  // Shown on request, or when stderr is a terminal and the input is longer than ten seconds.
  Progress progress(options.progress || (isatty(STDERR_FILENO) && frames > 10.0 * input.sampleRate),
                    frames);
  // The loop writes only bus 0, so other input buses start out silent.
  buffers.FillInputs(0.0);

  for (int start = 0; start < frames; start += options.blockSize)
  {
    const int n = std::min(options.blockSize, frames - start);
    for (int c = 0; c < inChannels; ++c)
    {
      // Repeats the last file channel when the plug-in has more inputs. With a mono file and c =
      // 1, min(1, 0) selects channel 0 for the right side as well.
      const auto& source = input.channels[static_cast<size_t>(std::min(c, fileChannels - 1))];
      buffers.SetInput(0, c, source.data() + start, n);
    }
    vst3host::ParameterChanges& in = buffers.InputChanges();
    for (const ResolvedChange& change : changes)
    {
      if (start == 0) in.Add(change.id, 0, Normalized(*plug, change.id, change.from));
      if (change.to != change.from)
      {
        // Position of the block's last frame, from 0 to 1. With 1001 frames and blocks of 512, the
        // first block gives 511 / 1000 = 0.511 and the second 1000 / 1000 = 1, so the ramp ends
        // exactly on `to`. A single frame goes straight to the end, which avoids dividing by zero.
        const double at = frames > 1 ? static_cast<double>(start + n - 1) / (frames - 1) : 1.0;
        // Interpolated in plain units and then normalised, so the ramp is linear in the unit the
        // user typed even if the parameter's mapping is not.
        const double plain = change.from + (change.to - change.from) * at;
        const double normalized = Normalized(*plug, change.id, plain);
        in.Add(change.id, n - 1, normalized);
        // Processor and controller are separate in VST 3, and the host keeps the controller in
        // step with automation.
        plug->SetControllerValue(change.id, normalized);
      }
    }
    if (bypass && start == 0) in.Add(bypass->id, 0, 1.0);
    if (buffers.Process(plug->Processor(), n) != kResultOk)
      return Fail("process failed at frame " + std::to_string(start));
    for (int c = 0; c < outChannels; ++c)
      buffers.GetOutput(0, c, output.channels[static_cast<size_t>(c)].data() + start, n);
    progress.Update(start + n);
  }
  plug->Stop();

  // The file is written only after the whole render, so a failed block leaves no partial output.
  if (!WriteAudioFile(options.outputPath, output, error)) return Fail(error);
  // Prints the sample size actually used, which may be the 32-bit fallback.
  std::printf("wrote %s (%d frames, %s Hz, %d channels, %d-bit processing, block %d)\n",
              options.outputPath.c_str(), frames, Number(input.sampleRate).c_str(), outChannels,
              sampleSize == kSample64 ? 64 : 32, options.blockSize);
  PrintPeak("input ", Peak(input));
  PrintPeak("output", Peak(output));
  return 0;
}
