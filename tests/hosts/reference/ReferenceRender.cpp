// brackle-reference: the effect's own output for a render of juce-vst3-host. Runs the
// effect on the host-less core binding with the same input, block sizes, sample size and
// normalised parameter values, so a host's render can be compared with it bit for bit.
#include "Brackle.h"
#include "CLocale.h"
#include "CommandLine.h"
#include "RawAudio.h"
#include "SignalOptions.h"
#include "Signals.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kUsage =
    "usage: brackle-reference render (--in IN.raw | --gen SIGNAL [--frames N | --seconds S]) --out "
    "OUT.raw\n"
    "  [--rate SR] [--block N[,N...]] [--precision 32|64] [--set NAME=NORM]...\n"
    "  [--automate FRAME:NAME=NORM]... [--bypass] [--settle FRAMES]\n"
    "--settle runs the settings on silence first and then resets the effect, as a host does\n"
    "that keeps an instance running and resets it when the render starts (the output gain\n"
    "keeps its settled value; the crusher starts afresh).\n"
    "Prints the plain parameter values after the render as JSON.";

// One parameter change with its value in 0..1. The frame matters only for automation; for --set it
// stays 0 and is not read.
struct Change
{
  std::size_t frame = 0;
  int index = -1;
  double normalized = 0.0;
};

// Returns the code it was given, so main can print and leave in one statement.
int Fail(const std::string& message, int code)
{
  std::fprintf(stderr, "brackle-reference: %s\n", message.c_str());
  return code;
}

// Names must match exactly, including case; the first match wins, and -1 means there is none.
int FindParam(const Brackle& plug, const std::string& name)
{
  for (int i = 0; i < plug.NParams(); ++i)
    if (name == plug.GetParam(i)->GetName()) return i;
  return -1;
}

// "NAME=NORM" or, with a frame, "FRAME:NAME=NORM". Normalised values pass through float
// first: that is the precision a JUCE host hands to the plug-in.
bool ParseChange(const Brackle& plug, const std::string& text, bool hasFrame, Change& change)
{
  std::string rest = text;
  if (hasFrame)
  {
    const auto colon = rest.find(':');
    const auto frame =
        colon == std::string::npos ? std::nullopt : ParseInteger(rest.substr(0, colon));
    // A missing colon gives an empty frame and ends here, so the colon position is valid below.
    if (!frame || *frame < 0) return false;
    change.frame = static_cast<std::size_t>(*frame);
    rest = rest.substr(colon + 1);
  }
  // The frame ends at the first colon and the name at the last equals sign, so a name may contain
  // both characters. "100:A=B=0.5" gives frame 100, name "A=B" and value 0.5.
  const auto equals = rest.rfind('=');
  if (equals == std::string::npos) return false;
  change.index = FindParam(plug, rest.substr(0, equals));
  const auto value = ParseNumber(rest.substr(equals + 1));
  if (change.index < 0 || !value || *value < 0.0 || *value > 1.0) return false;
  // A typed 0.1 becomes about 0.10000000149, the same value a float parameter interface would pass
  // on.
  change.normalized = static_cast<double>(static_cast<float>(*value));
  return true;
}

// Accepts the same sizes, 1 to 65536, as the host's render command, so one --block text serves
// both programs.
bool ParseBlockSizes(const std::string& text, std::vector<int>& sizes)
{
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ','))
  {
    const auto size = ParseInteger(item);
    if (!size || *size < 1 || *size > 65536) return false;
    sizes.push_back(static_cast<int>(*size));
  }
  return !sizes.empty();
}

// Processes the whole input in blocks and collects the result as stereo doubles. The size list
// must not be empty, the automation must be sorted by frame, and the effect must already have been
// reset for the largest size.
template <typename Sample>
void Render(Brackle& plug, const RawAudio& input, const std::vector<int>& blockSizes,
            const std::vector<Change>& automation, RawAudio& output)
{
  const int maxBlock = *std::max_element(blockSizes.begin(), blockSizes.end());
  std::vector<Sample> in[2] = {std::vector<Sample>(std::size_t(maxBlock)),
                               std::vector<Sample>(std::size_t(maxBlock))};
  std::vector<Sample> out[2] = {std::vector<Sample>(std::size_t(maxBlock)),
                                std::vector<Sample>(std::size_t(maxBlock))};
  output.channels = 2;
  output.samples.assign(input.Frames() * 2, 0.0);
  std::size_t nextPoint = 0, blocks = 0;
  for (std::size_t start = 0; start < input.Frames(); ++blocks)
  {
    // The sizes are used in rotation and the last block is cut to what is left: 300 frames with
    // sizes 64 and 128 run as 64, 128, 64 and 44.
    const int size = static_cast<int>(std::min<std::size_t>(
        std::size_t(blockSizes[blocks % blockSizes.size()]), input.Frames() - start));
    // Points take effect only at block starts. With blocks of 64, a point at frame 100 is applied
    // at 128, and a point after the last block start is not applied at all.
    for (; nextPoint < automation.size() && automation[nextPoint].frame <= start; ++nextPoint)
      plug.GetParam(automation[nextPoint].index)->SetNormalized(automation[nextPoint].normalized);
    // The channel is clamped, so mono input would feed both sides.
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < size; ++i)
        in[ch][std::size_t(i)] =
            static_cast<Sample>(input.At(start + std::size_t(i), std::min(ch, input.channels - 1)));
    Sample* inputs[2] = {in[0].data(), in[1].data()};
    Sample* outputs[2] = {out[0].data(), out[1].data()};
    // The branch is chosen at compile time, so each instantiation contains only the call for its
    // own sample type.
    if constexpr (sizeof(Sample) == sizeof(double))
      plug.ProcessDouble(inputs, outputs, size);
    else
      plug.ProcessFloat(inputs, outputs, size);
    // Widening float to double is exact, so the file holds precisely what the effect produced at
    // either precision.
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < size; ++i)
        output.samples[(start + std::size_t(i)) * 2 + std::size_t(ch)] =
            static_cast<double>(out[ch][std::size_t(i)]);
    start += std::size_t(size);
  }
}
} // namespace

int main(int argc, char** argv)
{
  std::string error;
  const auto line = CommandLine::Parse(argc, argv, {"bypass"}, error);
  if (!line) return Fail(error + "\n" + kUsage, 2);
  if (!line->Unknown({"in", "gen", "frames", "seconds", "out", "rate", "block", "precision", "set",
                      "automate", "bypass", "settle"})
           .empty() ||
      !line->Value("out") || line->Has("in") == line->Has("gen") || line->Command() != "render")
    return Fail(kUsage, 2);

  const auto rate = SampleRateOption(*line, error);
  std::vector<int> blockSizes;
  if (!rate || !ParseBlockSizes(line->Value("block").value_or("512"), blockSizes))
    return Fail("bad --rate or --block\n" + std::string(kUsage), 2);
  const std::string precision = line->Value("precision").value_or("32");
  if (precision != "32" && precision != "64") return Fail("bad --precision", 2);

  RawAudio input;
  if (const auto path = line->Value("in"))
  {
    if (!ReadRawAudio(*path, 2, input, error)) return Fail(error, 1);
  }
  else
  {
    const auto frames = FrameCountOption(*line, *rate, error);
    if (!frames || !GenerateSignal(*line->Value("gen"), *rate, *frames, input, error))
      return Fail(error, 2);
  }

  // Created before the assignments are parsed, because their names are looked up in its
  // parameters.
  Brackle plug{InstanceInfo{}};
  std::vector<Change> settings, automation;
  for (const auto& text : line->Values("set"))
    if (!ParseChange(plug, text, false, settings.emplace_back()))
      return Fail("bad --set " + text, 2);
  for (const auto& text : line->Values("automate"))
    if (!ParseChange(plug, text, true, automation.emplace_back()))
      return Fail("bad --automate " + text, 2);
  // Render walks the points in order with a single index. The stable sort lets the later option
  // win when two name the same parameter and frame.
  std::stable_sort(automation.begin(), automation.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });

  // The settings follow the reset and precede the first block, so the render starts with them in
  // place.
  plug.Reset(*rate, *std::max_element(blockSizes.begin(), blockSizes.end()));
  for (const auto& setting : settings)
    plug.GetParam(setting.index)->SetNormalized(setting.normalized);
  plug.SetBypassed(line->Has("bypass"));
  // The silence runs as doubles whatever --precision says and without automation, whose frames
  // count from the start of the real render. The second reset uses the same rate and block size as
  // the first and leaves the parameter settings to the effect.
  if (const auto text = line->Value("settle"))
  {
    const auto frames = ParseInteger(*text);
    if (!frames || *frames < 0) return Fail("bad --settle " + *text, 2);
    RawAudio silence, ignored;
    silence.samples.assign(std::size_t(*frames) * 2, 0.0);
    Render<double>(plug, silence, blockSizes, {}, ignored);
    plug.Reset(*rate, *std::max_element(blockSizes.begin(), blockSizes.end()));
  }

  RawAudio output;
  if (precision == "64")
    Render<double>(plug, input, blockSizes, automation, output);
  else
    Render<float>(plug, input, blockSizes, automation, output);
  // The file is written before anything goes to standard output, so printed JSON means that the
  // audio was saved.
  if (!WriteRawAudio(*line->Value("out"), output, error)) return Fail(error, 1);

  std::string values;
  for (int i = 0; i < plug.NParams(); ++i)
  {
    char number[40];
    // Seventeen significant digits are enough to recover a double exactly, and the longest such
    // text fits in the 40 bytes. The C locale keeps the decimal point a point, as JSON requires.
    FormatCLocale(number, sizeof number, "%.17g", plug.GetParam(i)->Value());
    values += (i ? "," : "") + std::string(number);
  }
  std::printf("{\"values\":[%s]}\n", values.c_str());
  return 0;
}
