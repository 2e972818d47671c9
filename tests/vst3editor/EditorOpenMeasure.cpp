// Editor open to page loaded, through the VST 3 view as a host opens it: createView,
// setFrame with the host's run loop, attached to an X11 window, then the host's loop serviced
// until the window shows the finished page (the same picture as a settled reference: the
// controls built from the parameter document and showing the values). Also the time to
// attached() returning, to the first non-blank picture, and of removed().
// Run under an X server: measure-editor-open.sh.
#include "EditorRig.h"
#include "TimingStats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vst3editor;
using Clock = std::chrono::steady_clock;


int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (!std::getenv("DISPLAY"))
  {
    std::fprintf(stderr, "needs an X server (DISPLAY)\n");
    return 1;
  }
  EditorRig rig;
  std::string error;
  if (!rig.Create(error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto coldStart = Clock::now();
  if (!rig.Open(error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const Image reference = rig.WaitSettled();
  if (reference.Empty())
  {
    std::fprintf(stderr, "the page never settled\n");
    return 1;
  }
  std::printf("first open to settled page (cold, incl. 300 ms of settling): %.1f ms\n",
              Ms(Clock::now() - coldStart));
  rig.Close();

  TimingStats attached, shown, loaded, removed;
  for (int round = 0; round < rounds; ++round)
  {
    rig.X().CreateWindow(kEditorWidth, kEditorHeight);
    const auto start = Clock::now();
    Steinberg::IPlugView* view = rig.Plug().Controller()->createView("editor");
    if (!view) return 1;
    view->setFrame(&rig.Frame());
    view->attached(rig.X().Handle(), Steinberg::kPlatformTypeX11EmbedWindowID);
    attached.values.push_back(Ms(Clock::now() - start));
    double firstPicture = 0, pageLoaded = 0;
    if (!rig.User().TimeUntilShown(reference, start, 2ms, firstPicture, pageLoaded, 20s))
    {
      std::fprintf(stderr, "round %d: the page did not load\n", round);
      return 1;
    }
    shown.values.push_back(firstPicture);
    loaded.values.push_back(pageLoaded);
    const auto removing = Clock::now();
    view->removed();
    removed.values.push_back(Ms(Clock::now() - removing));
    view->setFrame(nullptr);
    view->release();
    rig.X().DestroyWindow();
    rig.Loop().RunFor(200ms);
  }
  std::printf("%d openings of the editor through IPlugView (warm):\n", rounds);
  attached.Print("createView .. attached()");
  shown.Print("to first non-blank picture");
  loaded.Print("to page loaded with values");
  removed.Print("removed()");
  return 0;
}
