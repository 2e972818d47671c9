/*
 * Plays timed exchanges between an editor and its host into HostEchoFilter and checks which host
 * values it lets through. Most exchanges are rows of a table that one parameterised test replays
 * on control 0, feeding writes to Wrote and host values to Accept. The remaining tests cover
 * separate controls, the limit on remembered writes, and indices outside the set. Time is passed
 * in as made-up clock points, so nothing sleeps and the results do not depend on the machine's
 * speed.
 */
#include "HostEchoFilter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// One step of a host conversation on control 0: the UI writes, or the host sends a value
// (whether it should move the page is the expectation), `at` after the start.
struct Step
{
  bool write;
  float value;
  std::chrono::milliseconds at;
  // Read only for host steps; Write leaves it at its default.
  bool accepted = true;
};
Step Write(float value, std::chrono::milliseconds at) { return {true, value, at}; }
Step Host(float value, std::chrono::milliseconds at, bool accepted)
{
  return {false, value, at, accepted};
}

struct Case
{
  // Also the source of the generated test name, so it must stay unique once everything but letters
  // and digits is removed.
  const char* name;
  std::vector<Step> steps;
};

// A refused value also uses up the writes older than its match: after 53 comes back at 40 ms, 52
// at 50 ms counts as the host's own. The rows place the echo window between 350 ms (53 written at
// 950 ms, refused at 1300 ms) and 1500 ms (51 written at 0 ms, accepted).
const Case kCases[] = {
    {"a host change moves the page", {Host(30, 0ms, true), Host(40, 10ms, true)}},
    {"an echo of the UI's own write leaves the page alone",
     {Write(51, 0ms), Host(51, 5ms, false), Write(52, 20ms), Host(52, 25ms, false)}},
    // The fault: key steps 51 to 53 faster than the host's echoes.
    {"late echoes of earlier steps leave the page alone",
     {Write(51, 0ms), Write(52, 12ms), Host(51, 20ms, false), Write(53, 24ms), Host(52, 40ms, false),
      Host(53, 60ms, false)}},
    {"the host sends only the latest of several writes",
     {Write(51, 0ms), Write(52, 12ms), Write(53, 24ms), Host(53, 40ms, false), Host(52, 50ms, true)}},
    {"a value the UI never wrote moves the page during a drag and forgets the writes",
     {Write(51, 0ms), Write(52, 10ms), Host(20, 15ms, true), Host(51, 20ms, true)}},
    {"an echo counts once: the same value later is the host's",
     {Write(51, 0ms), Write(52, 10ms), Host(51, 20ms, false), Host(52, 30ms, false),
      Host(51, 40ms, true), Host(52, 50ms, true)}},
    {"writes the host never echoed are forgotten after the echo window",
     {Write(51, 0ms), Write(52, 10ms), Host(51, 1500ms, true)}},
    {"a write inside the window is still an echo after older ones expired",
     {Write(51, 0ms), Write(52, 900ms), Write(53, 950ms), Host(52, 1200ms, false),
      Host(53, 1300ms, false), Host(51, 1400ms, true)}},
};

class HostEchoFilterCases : public testing::TestWithParam<Case>
{
};

TEST_P(HostEchoFilterCases, TellsStaleEchoesFromChanges)
{
  HostEchoFilter filter(5);
  const auto start = HostEchoFilter::Clock::time_point{} + 1h;
  int index = 0;
  for (const Step& step : GetParam().steps)
  {
    if (step.write)
      filter.Wrote(0, step.value, start + step.at);
    else
      EXPECT_EQ(filter.Accept(0, step.value, start + step.at), step.accepted)
          << "step " << index << ": host value " << step.value;
    // Writes are counted too, so the index in a failure message is the position in the row's step
    // list.
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Conversations, HostEchoFilterCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param)
                         {
                           std::string name;
                           // GoogleTest does not accept spaces or punctuation in parameter names.
                           // The cast is needed because isalnum is undefined for negative char
                           // values.
                           for (const char c : std::string(param.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(HostEchoFilter, ControlsAreApart)
{
  HostEchoFilter filter(5);
  const auto now = HostEchoFilter::Clock::time_point{} + 1h;
  filter.Wrote(1, 51, now);
  filter.Wrote(1, 52, now);
  EXPECT_TRUE(filter.Accept(2, 51, now)) << "another control's write is no echo";
  // Checked after control 2 accepted 51, which shows that an accepted value clears no other
  // control's writes.
  EXPECT_FALSE(filter.Accept(1, 51, now));
}

TEST(HostEchoFilter, MoreWritesThanItRemembersKeepTheNewest)
{
  HostEchoFilter filter(1);
  const auto now = HostEchoFilter::Clock::time_point{} + 1h;
  // The values run from 0 to kDepth + 3, so the last kDepth of them start at 4, which is writes -
  // kDepth.
  const int writes = HostEchoFilter::kDepth + 4;
  for (int k = 0; k < writes; ++k) filter.Wrote(0, static_cast<float>(k), now);
  EXPECT_TRUE(filter.Accept(0, 0, now)) << "the oldest write was forgotten";
  // The accepted 0 made the filter forget its writes, so they are made again before looking at the
  // oldest one kept.
  for (int k = 0; k < writes; ++k) filter.Wrote(0, static_cast<float>(k), now);
  EXPECT_FALSE(filter.Accept(0, static_cast<float>(writes - HostEchoFilter::kDepth), now))
      << "the oldest write remembered";
  EXPECT_FALSE(filter.Accept(0, static_cast<float>(writes - 1), now));
}

TEST(HostEchoFilter, ControlsOutsideTheSetPassThrough)
{
  // Two controls make 0 and 1 valid, so -1 and 2 lie just outside on either side.
  HostEchoFilter filter(2);
  const auto now = HostEchoFilter::Clock::time_point{} + 1h;
  filter.Wrote(-1, 1, now);
  filter.Wrote(2, 1, now);
  EXPECT_TRUE(filter.Accept(-1, 1, now));
  EXPECT_TRUE(filter.Accept(2, 1, now));
}
} // namespace
