/*
 * Answers a view's resize requests and gives it access to the host's run loop.
 */
#include "PlugFrame.h"

using namespace Steinberg;

namespace vst3host
{
tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  if (!view || !newSize) return kInvalidArgument;
  // Recorded before the decision, so refused requests are listed too.
  mRequests.push_back(*newSize);
  if (!mAccept) return kResultFalse;
  return view->onSize(newSize);
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID queried, void** obj)
{
  if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
  {
    // The caller owns this reference and must release it.
    mLoop.addRef();
    *obj = static_cast<Linux::IRunLoop*>(&mLoop);
    return kResultOk;
  }
  return QueryOne<IPlugFrame>(this, queried, obj);
}
} // namespace vst3host
