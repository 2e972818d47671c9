#pragma once

#include <string>
#include <vector>

// Command line of brackle-render.
struct ParameterSetting
{
  std::string name;
  double value = 0.0;
};

struct ParameterRamp
{
  std::string name;
  double from = 0.0;
  double to = 0.0;
};

struct RenderOptions
{
  std::string pluginPath; // empty: the bundle next to the build
  std::string className;  // empty: the first audio effect class
  std::string inputPath;  // empty: the built-in demo signal
  std::string outputPath; // empty: derived from the input, or brackle-demo.wav
  std::vector<ParameterSetting> settings;
  std::vector<ParameterRamp> ramps;
  bool bypass = false;
  int precision = 0; // 0: 64 bits when the plug-in offers it, else 32
  int blockSize = 512;
  double demoSeconds = 6.0;
  double demoSampleRate = 48000.0;
  bool progress = false;
  bool listParameters = false;
  bool help = false;
  bool version = false;
};

// Parses argv; false with `error` set on a malformed command line. Numbers are read in
// the C locale whatever the process locale.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);
// The output path used when none is given: "song.flac" gives "song-brackle.flac".
std::string DefaultOutputPath(const std::string& inputPath);
const char* RenderUsage();
