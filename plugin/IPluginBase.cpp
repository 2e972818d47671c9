/*
 * Turns packed version numbers and build details into text, and applies bulk operations to the
 * parameters: initialising, cloning, copying, resetting and randomising. The reset and randomise
 * calls funnel into ForParamInRange or ForParamInGroup, which pick the parameters and hand each
 * one to a small function. Ranges include their end index, and indices for which GetParam returns
 * null are skipped. Groups are matched by name through InGroup.
 */
#include "IPluginBase.h"

#include <cstdlib>
#include <cstring>

IPluginBase::IPluginBase(int nParams, int nPresets) : WebViewEditorDelegate(nParams)
{
  for (int i = 0; i < nPresets; ++i)
    mPresets.push_back(std::make_unique<IPreset>());
}

int IPluginBase::UnpackVersion(int packed, bool decimal)
{
  // The packed form holds major in bits 16 to 31, minor in bits 8 to 15 and patch in bits 0 to 7.
  // 0x00010203 gives 1 * 10000 + 2 * 100 + 3 = 10203. Decimal values are distinct only while minor
  // and patch stay below 100, as 1.0.100 and 1.1.0 both give 10100.
  if (!decimal) return packed;
  const int major = (packed >> 16) & 0xFFFF;
  const int minor = (packed >> 8) & 0xFF;
  const int patch = packed & 0xFF;
  return major * 10000 + minor * 100 + patch;
}

void IPluginBase::VersionText(int packed, TextBuffer& str)
{
  str.SetFormatted(32, "v%d.%d.%d", (packed >> 16) & 0xFFFF, (packed >> 8) & 0xFF, packed & 0xFF);
}

int IPluginBase::GetPluginVersion(bool decimal) const
{
  return UnpackVersion(mVersion, decimal);
}

void IPluginBase::GetPluginVersionStr(TextBuffer& str) const
{
  VersionText(mVersion, str);
}

int IPluginBase::GetHostVersion(bool decimal) const
{
  return UnpackVersion(mHostVersion, decimal);
}

void IPluginBase::GetHostVersionStr(TextBuffer& str) const
{
  VersionText(mHostVersion, str);
}

const char* IPluginBase::APIName(int api)
{
  // The api number indexes this table directly, so the order of the names is significant and a new
  // one belongs at the position of its number.
  static const char* const names[] = {"VST2", "VST3", "AU",  "AUv3", "AAX",
                                      "APP",  "WAM",  "WEB", "CLAP", "LV2"};
  if (api < 0 || api >= static_cast<int>(sizeof(names) / sizeof(names[0]))) return "";
  return names[api];
}

const char* IPluginBase::GetAPIStr() const
{
  return APIName(mAPI);
}

const char* IPluginBase::GetArchStr() const
{
#if defined(__x86_64__) || defined(_M_X64)
  return "x86-64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "";
#endif
}

void IPluginBase::GetBuildInfoStr(TextBuffer& str, const char* date, const char* time) const
{
  TextBuffer version;
  GetPluginVersionStr(version);
  // The precision in %.5s cuts a time such as "12:34:56" to "12:34".
  str.SetFormatted(256, "%s %s (%s), built on %s at %.5s ", version.Get(), GetAPIStr(),
                   GetArchStr(), date ? date : "", time ? time : "");
}

void IPluginBase::InitParamRange(int startIdx, int endIdx, int countStart, const char* nameFmtStr,
                                 double defaultVal, double minVal, double maxVal, double step,
                                 const char* label, int flags, const char* group,
                                 const Shape& shape, EParamUnit unit, DisplayFunc displayFunc)
{
  TextBuffer name;
  for (int i = startIdx; i <= endIdx; ++i)
  {
    IParam* param = GetParam(i);
    if (!param) continue;
    // The number follows the index, so a skipped parameter leaves a gap instead of shifting later
    // names: startIdx 4 and countStart 1 give parameter 6 the number 3. nameFmtStr must take at
    // most one int.
    name.SetFormatted(-1, nameFmtStr ? nameFmtStr : "", countStart + (i - startIdx));
    param->InitDouble(name.Get(), defaultVal, minVal, maxVal, step, label, flags, group, shape,
                      unit, displayFunc);
  }
}

void IPluginBase::CloneParamRange(int cloneStartIdx, int cloneEndIdx, int startIdx,
                                  const char* searchStr, const char* replaceStr,
                                  const char* newGroup)
{
  for (int i = cloneStartIdx; i <= cloneEndIdx; ++i)
  {
    const IParam* source = GetParam(i);
    IParam* dest = GetParam(startIdx + (i - cloneStartIdx));
    // Source and destination coincide when startIdx equals cloneStartIdx; a parameter is never
    // initialised from itself.
    if (!source || !dest || source == dest) continue;
    dest->Init(*source, searchStr, replaceStr, newGroup);
    // The value is set after Init, so the clone ends up with the source's current value.
    dest->Set(source->Value());
  }
}

void IPluginBase::CopyParamValues(int startSrcIdx, int startDestIdx, int nToCopy)
{
  // Copying runs upwards, so overlapping ranges cascade: from 0 to 1 with nToCopy 3, parameters 1,
  // 2 and 3 all receive the value of parameter 0.
  for (int k = 0; k < nToCopy; ++k)
  {
    const IParam* source = GetParam(startSrcIdx + k);
    IParam* dest = GetParam(startDestIdx + k);
    if (source && dest) dest->Set(source->Value());
  }
}

namespace
{
bool InGroup(const IParam& param, const char* group)
{
  // A null group means the empty name, and the comparison is exact, including case.
  return std::strcmp(param.GetGroup(), group ? group : "") == 0;
}
} // namespace

void IPluginBase::CopyParamValues(const char* inGroup, const char* outGroup)
{
  std::vector<IParam*> sources;
  std::vector<IParam*> dests;
  for (const auto& param : mParamList)
  {
    // When both names are the same group, every match lands in sources, dests stays empty and
    // nothing is copied.
    if (InGroup(*param, inGroup))
      sources.push_back(param.get());
    else if (InGroup(*param, outGroup))
      dests.push_back(param.get());
  }
  // Parameters pair up by their order within each group, not by name, and the longer group's
  // surplus is left alone: with 3 sources and 2 destinations the third source is unused.
  for (size_t j = 0; j < sources.size() && j < dests.size(); ++j)
    dests[j]->Set(sources[j]->Value());
}

void IPluginBase::ForParamInRange(int startIdx, int endIdx, const ParamFunc& func)
{
  for (int i = startIdx; i <= endIdx; ++i)
    if (IParam* param = GetParam(i)) func(i, *param);
}

void IPluginBase::ForParamInGroup(const char* group, const ParamFunc& func)
{
  for (int i = 0; i < NParams(); ++i)
    if (InGroup(*mParamList[static_cast<size_t>(i)], group))
      func(i, *mParamList[static_cast<size_t>(i)]);
}

void IPluginBase::DefaultParamValues()
{
  // Without parameters the end index is -1 and the range is empty.
  DefaultParamValues(0, NParams() - 1);
}

void IPluginBase::DefaultParamValues(int startIdx, int endIdx)
{
  ForParamInRange(startIdx, endIdx, [](int, IParam& param) { param.SetToDefault(); });
}

void IPluginBase::DefaultParamValues(const char* group)
{
  ForParamInGroup(group, [](int, IParam& param) { param.SetToDefault(); });
}

namespace
{
void Randomise(int, IParam& param)
{
  // The factor is 1 / 2^31, so a rand() result of 1073741824 gives 0.5. A result of 2147483647
  // rounds up to 2^31 as a float, so n can be exactly 1.0. The sequence is the process-wide one of
  // std::rand, which nothing here seeds.
  const float n = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
  param.SetNormalized(static_cast<double>(n));
}
} // namespace

void IPluginBase::RandomiseParamValues()
{
  RandomiseParamValues(0, NParams() - 1);
}

void IPluginBase::RandomiseParamValues(int startIdx, int endIdx)
{
  ForParamInRange(startIdx, endIdx, Randomise);
}

void IPluginBase::RandomiseParamValues(const char* group)
{
  ForParamInGroup(group, Randomise);
}
