/*
 * Appends one event per call to a single list, with zero in the fields that the call does not
 * supply, and returns kResultOk without applying anything; a reader of Events() has to act on
 * them.
 */
#include "ComponentHandler.h"

using namespace Steinberg;

namespace vst3host
{
tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
  mEvents.push_back({Kind::kBegin, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
  mEvents.push_back({Kind::kPerform, id, value, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
  mEvents.push_back({Kind::kEnd, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  mEvents.push_back({Kind::kRestart, 0, 0.0, flags});
  return kResultOk;
}
} // namespace vst3host
