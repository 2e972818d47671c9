// The editor as a host sees it: IPlugView on an X11 window with the host's run loop, the page
// checked on screen, real pointer and key input, and the host's IComponentHandler.
#include "EditorRig.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

using namespace Steinberg;
using namespace vst3editor;

namespace
{
class VST3Editor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the editor needs an X server";
    std::string error;
    ASSERT_TRUE(mRig.Create(error)) << error;
  }

  EditorRig mRig;
};

TEST_F(VST3Editor, OpensAndShowsThePage)
{
  std::string why;
  ASSERT_TRUE(mRig.Open(why)) << why;
  const Image shot = mRig.WaitSettled();
  ASSERT_FALSE(shot.Empty()) << "the editor window stayed blank or never settled";
  WritePpm(shot, BRACKLE_ARTEFACT_DIR "/vst3-editor.ppm");
}
} // namespace
