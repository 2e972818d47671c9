/*
 * Presents core parameters to the host as SDK parameter objects. The constructor copies the fixed
 * description once, while text and value conversions ask the core parameter each time.
 */
#include "IPlugVST3Parameter.h"

#include "IParam.h"
#include "IPlugVST3ProcessorBase.h"
#include "TextBuffer.h"
#include "VST3Strings.h"

#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The SDK counts steps, not values: a range of 0 to 3 gives 3 steps for four choices. Zero means
// continuous.
int32 StepCount(const IParam& param)
{
  if (param.Type() == kTypeDouble) return 0;
  return static_cast<int32>(param.GetMax() - param.GetMin());
}

int32 Flags(const IParam& param)
{
  int32 flags = param.GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
  if (param.Type() == kTypeEnum) flags |= ParameterInfo::kIsList;
  return flags;
}
} // namespace

IPlugVST3Parameter::IPlugVST3Parameter(IParam* param, ParamID id, UnitID unitId)
    : mIPlugParam(param)
{
  UTF8ToUTF16(param->GetName(), info.title, 128);
  UTF8ToUTF16(param->GetLabel(), info.units, 128);
  info.shortTitle[0] = 0;
  precision = param->GetDisplayPrecision();
  info.stepCount = StepCount(*param);
  // The object starts at its default, so both fields take the same normalized value.
  info.defaultNormalizedValue = valueNormalized = param->GetDefault(true);
  info.flags = Flags(*param);
  info.id = id;
  info.unitId = unitId;
}

void IPlugVST3Parameter::toString(ParamValue normalized, String128 string) const
{
  TextBuffer display;
  mIPlugParam->GetDisplay(normalized, true, display, true);
  UTF8ToUTF16(display.Get(), string, 128);
}

bool IPlugVST3Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
  // Reads at most 128 characters, the size of a String128.
  const std::string text = UTF16ToUTF8(string, 128);
  normalized = mIPlugParam->ToNormalized(mIPlugParam->StringToValue(text.c_str()));
  return true;
}

ParamValue IPlugVST3Parameter::toPlain(ParamValue normalized) const
{
  return mIPlugParam->FromNormalized(normalized);
}

ParamValue IPlugVST3Parameter::toNormalized(ParamValue plainValue) const
{
  return mIPlugParam->ToNormalized(plainValue);
}

IPlugVST3BypassParameter::IPlugVST3BypassParameter()
    : StringListParameter(u"Bypass", IPlugVST3ProcessorBase::kBypassParamID, nullptr,
                          ParameterInfo::kCanAutomate | ParameterInfo::kIsList |
                              ParameterInfo::kIsBypass,
                          kRootUnitId, nullptr)
{
  // The order matters: the first entry is normalized 0 and the second 1, and the processor treats
  // values above 0.5 as bypassed.
  appendString(u"off");
  appendString(u"on");
}
