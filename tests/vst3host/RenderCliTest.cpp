// brackle-render end to end: the built renderer run on the built bundle, its files read
// back with libsndfile.
#include "AudioFile.h"
#include "DemoSignal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The exit code stays -1 unless the command exited by itself, so a run ended by a signal can't
// look like success.
struct Result
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A file that can't be opened reads as an empty string, with no error raised.
std::string Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the renderer through the shell, with a fresh temporary directory for each test that holds
// its audio files and the captured stdout and stderr. GoogleTest builds a new fixture object per
// test, so no files carry over from one test to the next.
class RenderCli : public testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/brackle-render-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override
  {
    // The error_code overload doesn't throw, so a failed clean-up can't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(mDir, ignored);
  }

  // Runs the renderer with `args` (already quoted where needed) and an optional
  // environment prefix.
  Result Render(const std::string& args, const std::string& env = "", bool namePlugin = true)
  {
    const std::string out = mDir + "/stdout", err = mDir + "/stderr";
    const std::string plugin = namePlugin ? " --plugin '" BRACKLE_BUNDLE "' " : " ";
    // The env text goes in front as a shell assignment, such as LC_ALL=C, and applies to this one
    // command. Redirecting stderr to a file also means that the renderer has no terminal there,
    // which the progress checks depend on.
    const std::string command = env + " '" BRACKLE_RENDER "'" + plugin + args + " >'" + out +
                                "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    Result run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both captures are read back at once because the next Render in the same test overwrites the
    // files.
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }
  std::string Path(const std::string& name) const { return mDir + "/" + name; }
  // A failed read is recorded but doesn't stop the test, so callers check the channel or frame
  // count before indexing.
  AudioData Read(const std::string& name)
  {
    AudioData audio;
    std::string error;
    EXPECT_TRUE(ReadAudioFile(Path(name), audio, error)) << error;
    return audio;
  }

  std::string mDir;
};

// Takes the largest absolute sample over all channels from frame `from` on. A start past the end
// gives 0.0.
double Peak(const AudioData& audio, int from = 0)
{
  double peak = 0.0;
  for (const auto& channel : audio.channels)
    for (size_t i = static_cast<size_t>(from); i < channel.size(); ++i)
      peak = std::max(peak, std::fabs(channel[i]));
  return peak;
}

TEST_F(RenderCli, DemoRendersAnAudibleStereoFileAndPrintsPeaks)
{
  const Result run = Render("--seconds 2 --out '" + Path("demo.wav") + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Matching up to "0." requires a peak below 1 without fixing its digits.
  EXPECT_NE(run.out.find("input  peak: 0."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("output peak: 0."), std::string::npos) << run.out;
  const AudioData out = Read("demo.wav");
  ASSERT_EQ(out.channels.size(), 2u);
  // 2 seconds at 48000 frames per second.
  EXPECT_EQ(out.Frames(), 96000);
  EXPECT_EQ(out.sampleRate, 48000.0);
  EXPECT_GT(Peak(out), 0.1);
  EXPECT_TRUE(run.err.empty()) << "progress shown without a terminal: " << run.err;
}

// With no --plugin on the command line the renderer has to locate the bundle itself. Since stderr
// is a file here, the percentage appears only because --progress asks for it.
TEST_F(RenderCli, FindsTheBundleNextToTheBuildAndShowsProgressOnRequest)
{
  const Result run = Render("--seconds 0.5 --progress --out '" + Path("default.wav") + "'", "",
                            /*namePlugin=*/false);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("100%"), std::string::npos) << run.err;
  EXPECT_EQ(Read("default.wav").Frames(), 24000);
}

TEST_F(RenderCli, BypassWritesTheInputUnchanged)
{
  for (const char* precision : {"32", "64"})
  {
    const std::string name = std::string("bypass") + precision + ".wav";
    const Result run = Render("--seconds 1 --bypass --precision " + std::string(precision) +
                              " --out '" + Path(name) + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const AudioData out = Read(name);
    const StereoBuffer demo = MakeDemoSignal(48000.0, 1.0);
    ASSERT_EQ(out.Frames(), demo.Frames());
    double worst = 0.0;
    // The demo signal is rounded to float before comparing, at both precisions, because the file's
    // samples are expected to be floats. The match must then be exact, with no tolerance.
    for (int i = 0; i < demo.Frames(); ++i)
      worst = std::max(worst, std::fabs(out.channels[0][static_cast<size_t>(i)] -
                                        static_cast<float>(demo.left[static_cast<size_t>(i)])));
    EXPECT_EQ(worst, 0.0) << precision << "-bit bypass changed the signal";
  }
}

TEST_F(RenderCli, SetAndRampMoveTheParameters)
{
  ASSERT_EQ(Render("--seconds 1 --set Volume=0 --out '" + Path("silent.wav") + "'").exitCode, 0);
  // Measures from frame 24000, so the first half second of the one-second file is left out.
  EXPECT_LT(Peak(Read("silent.wav"), 24000), 1e-6) << "Volume=0 did not silence the output";

  // The name is in lower case here and capitalised above; both spellings must reach the same
  // parameter. Blocks of 64 frames split the ramp over 1500 process calls.
  const Result ramp =
      Render("--seconds 2 --block 64 --ramp volume=0:100 --out '" + Path("ramp.flac") + "'");
  ASSERT_EQ(ramp.exitCode, 0) << ramp.err;
  const AudioData out = Read("ramp.flac");
  // Of 96000 frames, head keeps the first 4800 (0.1 s, where the volume has hardly left 0) and
  // tail the last 24000 (0.5 s, close to 100).
  AudioData head = out, tail = out;
  for (auto& c : head.channels)
    c.resize(4800);
  for (auto& c : tail.channels)
    c.erase(c.begin(), c.end() - 24000);
  EXPECT_LT(Peak(head), 0.2 * Peak(tail)) << "the ramp does not rise";
}

TEST_F(RenderCli, FileInputMonoToStereoAndOtherFormats)
{
  AudioData mono;
  mono.sampleRate = 44100.0;
  mono.channels.assign(1, std::vector<double>(4410));
  for (size_t i = 0; i < 4410; ++i)
    mono.channels[0][i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
  std::string error;
  ASSERT_TRUE(WriteAudioFile(Path("mono.aiff"), mono, error)) << error;
  // No --out is given, so the renderer derives the name: mono.aiff becomes mono-brackle.aiff
  // beside the input. The length and the 44100 rate must carry over while one channel becomes two.
  const Result run = Render("'" + Path("mono.aiff") + "' --block 7");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const AudioData out = Read("mono-brackle.aiff");
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_EQ(out.Frames(), 4410);
  EXPECT_EQ(out.sampleRate, 44100.0);
  EXPECT_GT(Peak(out), 0.05);
}

TEST_F(RenderCli, VersionNamesTheProductVersionAndLoadsNoPlugIn)
{
  // The plug-in path doesn't exist, so exit code 0 shows that --version is answered before any
  // loading.
  const Result run = Render("--plugin /nonexistent/X.vst3 --version", "", /*namePlugin=*/false);
  // rfind with position 0 can match only at the start, which makes the check below a prefix test;
  // the build date after it is left open.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind(
                "brackle-render " BRACKLE_VERSION "\nv" BRACKLE_VERSION " (x86-64), built on ", 0),
            0u)
      << run.out;
  EXPECT_NE(run.out.find(", commit "), std::string::npos) << run.out;
}

TEST_F(RenderCli, ErrorsExitNonZeroWithAClearMessage)
{
  const struct
  {
    std::string args;
    const char* message;
  } cases[] = {
      {"'" + Path("missing.wav") + "'", "no input file"},
      {"--set Nope=3", "unknown parameter \"Nope\""},
      {"--set Mix=100.5", "out of range for Mix"},
      {"--set Resolution=-1", "out of range for Resolution"},
      {"--ramp Mix=0:200", "out of range for Mix"},
      {"--set Mix=abc", "--set wants NAME=VALUE"},
      {"--precision 16", "--precision is 32 or 64"},
      {"--block 0", "--block is a whole number"},
      {"--out '" + Path("x.mp3") + "'", "unknown output format"},
      {"--frobnicate", "unknown option"},
  };
  // The message is searched for as a fragment, so the wording around it may change.
  for (const auto& c : cases)
  {
    // The case's own arguments come last, so its --out wins.
    const Result run = Render("--seconds 0.1 --out '" + Path("never.wav") + "' " + c.args);
    EXPECT_NE(run.exitCode, 0) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
  }
  struct stat st
  {
  };
  // Every case but the .mp3 one names never.wav as its output, so one look after the loop covers
  // them all.
  EXPECT_NE(stat(Path("never.wav").c_str(), &st), 0) << "a failed render left an output file";
  // Render already puts the real bundle first on the command line; the later --plugin has to win
  // for this run to fail.
  const Result noPlugin = Render("--plugin /nonexistent/X.vst3 --seconds 0.1");
  EXPECT_NE(noPlugin.exitCode, 0);
}

TEST_F(RenderCli, NeverOverwritesItsInput)
{
  ASSERT_EQ(Render("--seconds 0.5 --out '" + Path("in.wav") + "'").exitCode, 0);
  const std::string before = Slurp(Path("in.wav"));
  ASSERT_EQ(link(Path("in.wav").c_str(), Path("hard.wav").c_str()), 0);
  ASSERT_EQ(symlink(Path("in.wav").c_str(), Path("soft.wav").c_str()), 0);
  // Four names for one file: the same path, a path with an extra "./", a hard link and a symbolic
  // link. Comparing path text would catch only the first, and resolving links would still miss the
  // hard link, which has a path of its own.
  for (const std::string& target :
       {Path("in.wav"), mDir + "/./in.wav", Path("hard.wav"), Path("soft.wav")})
  {
    const Result run = Render("'" + Path("in.wav") + "' --set Volume=10 --out '" + target + "'");
    EXPECT_NE(run.exitCode, 0) << target;
    EXPECT_NE(run.err.find("refusing to overwrite"), std::string::npos) << run.err;
  }
  // Volume=10 would have changed the samples, so equal bytes show that none of the runs wrote to
  // the file.
  EXPECT_EQ(Slurp(Path("in.wav")), before);
}

// A float WAV's PEAK chunk carries the second it was written in ("PEAK", size, version, then
// the time); two renders a second boundary apart differ only there.
std::string WithoutPeakTime(std::string wav)
{
  // The time starts 12 bytes in, after three four-byte fields. Text without a complete chunk
  // header is returned unchanged.
  const size_t peak = wav.find("PEAK");
  if (peak != std::string::npos && peak + 16 <= wav.size()) wav.replace(peak + 12, 4, 4, '\0');
  return wav;
}

// German uses a decimal comma, so a locale-aware parser would stop at the point and read 30.5 as
// 30. The same arguments must give the same audio and the same printed numbers under both locales.
TEST_F(RenderCli, NumbersIgnoreTheProcessLocale)
{
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
  {
    // Where the variable starts with 1, a missing locale is a failure instead of a skip, so the
    // test can't drop out unnoticed.
    if (const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE"); require && *require == '1')
      FAIL() << "de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  // The call above was only a probe but changed this process too, so the locale is put back. The
  // renderer gets its own through the environment prefix.
  std::setlocale(LC_ALL, "C");
  const std::string args = "--seconds 0.5 --set Resolution=30.5 --ramp Mix=12.5:87.5 --out '";
  const Result c = Render(args + Path("c.wav") + "'", "LC_ALL=C");
  const Result de = Render(args + Path("de.wav") + "'", "LC_ALL=de_DE.UTF-8");
  ASSERT_EQ(c.exitCode, 0) << c.err;
  ASSERT_EQ(de.exitCode, 0) << de.err;
  EXPECT_EQ(WithoutPeakTime(Slurp(Path("c.wav"))), WithoutPeakTime(Slurp(Path("de.wav"))));
  // Compares from the first line break on, as the two runs write to different file names. Output
  // without a line break would make substr throw.
  EXPECT_EQ(c.out.substr(c.out.find('\n')), de.out.substr(de.out.find('\n')));
}
} // namespace
