#pragma once

#include "public.sdk/source/vst/vstparameters.h"

class IParam;

// The controller-side object of one plug-in parameter: texts and conversions go through its
// IParam (owned by the plug-in core, which outlives the object's use).
class IPlugVST3Parameter : public Steinberg::Vst::Parameter
{
public:
  IPlugVST3Parameter(IParam* param, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitId);

  void toString(Steinberg::Vst::ParamValue normalized,
                Steinberg::Vst::String128 string) const override;
  // Never fails: text that is no number gives the parameter's constrained minimum.
  bool fromString(const Steinberg::Vst::TChar* string,
                  Steinberg::Vst::ParamValue& normalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

  OBJ_METHODS(IPlugVST3Parameter, Parameter)

private:
  IParam* mIPlugParam;
};

// The host's bypass switch: a string list "off", "on".
class IPlugVST3BypassParameter : public Steinberg::Vst::StringListParameter
{
public:
  IPlugVST3BypassParameter();

  OBJ_METHODS(IPlugVST3BypassParameter, StringListParameter)
};
