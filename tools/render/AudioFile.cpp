/*
 * Moves whole audio files between disk and one vector of doubles per channel through libsndfile,
 * in blocks of 4096 frames with an interleaved buffer in between. For output the file extension
 * alone picks the format, and the same lookup answers whether a name can be written at all.
 * SameFile is separate from both directions and only inspects paths, so a caller can ask it before
 * anything is opened for writing.
 */
#include "AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

namespace
{
std::string LowerExtension(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "a.b/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

int FormatFor(const std::string& path)
{
  const std::string ext = LowerExtension(path);
  if (ext == "wav") return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_PCM_24;
  if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  return 0;
}

struct CloseFile
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using FilePtr = std::unique_ptr<SNDFILE, CloseFile>;

// The absolute path with links resolved; for a file that does not exist yet, its folder
// resolved and its name appended.
std::string Resolved(const std::string& path)
{
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  const size_t slash = path.find_last_of('/');
  // The slash stays on the folder so that a file in the root resolves "/" and not an empty path,
  // which realpath rejects.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (realpath(folder.c_str(), buffer)) return std::string(buffer) + "/" + name;
  return path;
}
} // namespace

bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error)
{
  SF_INFO info{};
  FilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
  {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate <= 0)
  {
    error = path + " has no audio channels";
    return false;
  }
  const auto channels = static_cast<size_t>(info.channels);
  audio.sampleRate = info.samplerate;
  audio.channels.assign(channels, {});
  // The frame count from the header only sizes the reservation, and an implausibly large one is
  // ignored; the loop below reads until no more frames come.
  if (info.frames > 0 && info.frames < (sf_count_t{1} << 31))
    for (auto& channel : audio.channels)
      channel.reserve(static_cast<size_t>(info.frames));
  std::vector<double> interleaved(4096 * channels);
  for (;;)
  {
    const sf_count_t got = sf_readf_double(file.get(), interleaved.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i)
      for (size_t c = 0; c < channels; ++c)
        audio.channels[c].push_back(interleaved[static_cast<size_t>(i) * channels + c]);
  }
  // A read of zero frames can mean the end or a failure, and only the error state tells them
  // apart. After a failure audio still holds the frames read so far.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR)
  {
    error = "cannot read " + path + ": " + sf_strerror(file.get());
    return false;
  }
  return true;
}

bool IsKnownOutputFormat(const std::string& path)
{
  return FormatFor(path) != 0;
}

bool WriteAudioFile(const std::string& path, const AudioData& audio, std::string& error)
{
  SF_INFO info{};
  info.format = FormatFor(path);
  info.channels = static_cast<int>(audio.channels.size());
  // Adding 0.5 rounds to the nearest whole rate: 44099.7 becomes 44100.
  info.samplerate = static_cast<int>(audio.sampleRate + 0.5);
  if (!info.format)
  {
    error = "unknown output format for " + path + " (use .wav, .aif, .aiff or .flac)";
    return false;
  }
  FilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file)
  {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Makes samples beyond full scale clip in the integer formats, where they could otherwise wrap
  // round to the opposite sign.
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const size_t channels = audio.channels.size();
  std::vector<double> interleaved(4096 * channels);
  // Frames() measures the first channel, so the others must be at least as long.
  const int frames = audio.Frames();
  for (int start = 0; start < frames; start += 4096)
  {
    // The last block may be short: 10000 frames are written as 4096, 4096 and 1808.
    const int n = frames - start < 4096 ? frames - start : 4096;
    for (int i = 0; i < n; ++i)
      for (size_t c = 0; c < channels; ++c)
        interleaved[static_cast<size_t>(i) * channels + c] =
            audio.channels[c][static_cast<size_t>(start + i)];
    if (sf_writef_double(file.get(), interleaved.data(), n) != n)
    {
      error = "cannot write " + path + ": " + sf_strerror(file.get());
      return false;
    }
  }
  // Closed by hand because the deleter would discard the result. release() gives up ownership
  // first, so the handle is not closed twice.
  if (sf_close(file.release()) != 0)
  {
    error = "cannot finish writing " + path;
    return false;
  }
  return true;
}

bool SameFile(const std::string& input, const std::string& output)
{
  struct stat in
  {
  };
  struct stat out
  {
  };
  // Both numbers must match, since inode numbers repeat across file systems. Two hard links to one
  // file match here although their resolved paths differ.
  if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino)
    return true;
  return Resolved(input) == Resolved(output);
}
