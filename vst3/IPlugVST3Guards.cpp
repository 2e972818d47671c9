// SDK methods of the controller side behind a boundary that turns any exception into a
// result: the SDK looks parameters, units and list strings up with at(), which throws for an
// index the host made up.
#include "IPlugVST3.h"

#include <cmath>

using Steinberg::kResultFalse;
using Steinberg::tresult;
namespace Vst = Steinberg::Vst;

namespace
{
// Runs the call and returns its result, or the given failure value if anything is thrown. Result
// is deduced from the first argument alone, and the call's return value must convert to it. That
// is why callers write tresult{kResultFalse}: the bare constant would deduce an enum type.
template <typename Result, typename Call> Result Guarded(Result failure, Call&& call)
{
  try
  {
    return call();
  }
  catch (...)
  {
    return failure;
  }
}
} // namespace

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info)
{
  // The range is checked up front, so a bad index is an ordinary refusal and doesn't cost a thrown
  // exception. The guard stays for whatever the SDK call itself may throw.
  if (paramIndex < 0 || paramIndex >= parameters.getParameterCount()) return kResultFalse;
  return Guarded(tresult{kResultFalse},
                 [&] { return SingleComponentEffect::getParameterInfo(paramIndex, info); });
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    Vst::String128 string)
{
  if (!string) return kResultFalse;
  // String lists index their texts by the value: keep it inside 0..1.
  if (!(valueNormalized >= 0.0))
    valueNormalized = 0.0;
  else if (valueNormalized > 1.0)
    valueNormalized = 1.0;
  return Guarded(
      tresult{kResultFalse},
      [&] { return SingleComponentEffect::getParamStringByValue(id, valueNormalized, string); });
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, Vst::TChar* string,
                                                    ParamValue& valueNormalized)
{
  if (!string) return kResultFalse;
  // For a core parameter this ends in IPlugVST3Parameter::fromString. If the call throws,
  // valueNormalized may not have been written, so callers must look at the result first.
  return Guarded(
      tresult{kResultFalse},
      [&] { return SingleComponentEffect::getParamValueByString(id, string, valueNormalized); });
}

// There is no result code here, so a failure shows up as 0.0 and looks like a valid plain value.
// Unlike getParamStringByValue, this passes the value on without limiting it.
Vst::ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  return Guarded(ParamValue{0.0}, [&]
                 { return SingleComponentEffect::normalizedParamToPlain(id, valueNormalized); });
}

// As in the reverse conversion, 0.0 stands for failure too, and the plain value goes on to the
// parameter object unchecked.
Vst::ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  return Guarded(ParamValue{0.0},
                 [&] { return SingleComponentEffect::plainParamToNormalized(id, plainValue); });
}

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, Vst::UnitInfo& info)
{
  // The valid range follows the units added so far, so every index is refused until Initialize has
  // added the root unit.
  if (unitIndex < 0 || unitIndex >= getUnitCount()) return kResultFalse;
  return Guarded(tresult{kResultFalse},
                 [&] { return SingleComponentEffect::getUnitInfo(unitIndex, info); });
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(Vst::ProgramListID listId, int32 programIndex,
                                             Vst::CString attributeId,
                                             Vst::String128 attributeValue)
{
  // List and program index aren't checked here; a lookup that throws is turned into kResultFalse
  // by the guard.
  return Guarded(tresult{kResultFalse},
                 [&]
                 {
                   return SingleComponentEffect::getProgramInfo(listId, programIndex, attributeId,
                                                                attributeValue);
                 });
}

tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(Vst::ProgramListID listId, int32 programIndex)
{
  return Guarded(tresult{kResultFalse},
                 [&] { return SingleComponentEffect::hasProgramPitchNames(listId, programIndex); });
}

tresult PLUGIN_API IPlugVST3::getProgramPitchName(Vst::ProgramListID listId, int32 programIndex,
                                                  Steinberg::int16 midiPitch, Vst::String128 name)
{
  return Guarded(tresult{kResultFalse},
                 [&] {
                   return SingleComponentEffect::getProgramPitchName(listId, programIndex,
                                                                     midiPitch, name);
                 });
}

// Message handling can reach plug-in code, so the guard covers exceptions from there as well as
// from the SDK.
tresult PLUGIN_API IPlugVST3::notify(Vst::IMessage* message)
{
  return Guarded(tresult{kResultFalse}, [&] { return SingleComponentEffect::notify(message); });
}
