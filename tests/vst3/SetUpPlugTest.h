#pragma once

#include "TestPlugs.h"

#include <gtest/gtest.h>

namespace vst3test
{
// A RecordingPlug initialised, with its default buses active and set up for 48 kHz blocks of
// up to 256 frames, as a host leaves it before processing; a started one is also active and
// processing. TearDown takes it back down.
class SetUpPlugTest : public ::testing::Test
{
protected:
  SetUpPlugTest(const TestPlugOptions& options, bool started)
      : plug(new RecordingPlug(options)), mStarted(started)
  {
  }

  void SetUp() override
  {
    ASSERT_EQ(plug->initialize(nullptr), Steinberg::kResultOk);
    ActivateDefaultBuses(plug.ptr);
    Steinberg::Vst::ProcessSetup setup = MakeSetup(48000.0, 256);
    ASSERT_EQ(plug->setupProcessing(setup), Steinberg::kResultOk);
    if (mStarted)
    {
      plug->setActive(true);
      plug->setProcessing(true);
    }
  }
  void TearDown() override
  {
    if (mStarted)
    {
      plug->setProcessing(false);
      plug->setActive(false);
    }
    plug->terminate();
  }

  Owned<RecordingPlug> plug;

private:
  const bool mStarted;
};
} // namespace vst3test
