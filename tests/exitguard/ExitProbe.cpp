// Test programs that end the process in the middle of a test, for check-exit-guard.sh. Not
// registered as tests themselves: most of them are meant to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

TEST(ExitProbe, Passes) { SUCCEED(); }

TEST(ExitProbe, Fails) { ADD_FAILURE() << "a failure of the probe"; }

TEST(ExitProbe, ExitsWithZero) { std::exit(0); }

TEST(ExitProbe, EndsWithUnderscoreExitZero) { _exit(0); }

TEST(ExitProbe, AThreadExitsWithZero) {
  std::thread([] { std::exit(0); }).join();
}

TEST(ExitProbe, Aborts) { std::abort(); }
