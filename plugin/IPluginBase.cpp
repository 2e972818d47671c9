#include "IPluginBase.h"

IPluginBase::IPluginBase(int nParams, int nPresets)
  : WebViewEditorDelegate(nParams), mNPresets(nPresets)
{
}

int IPluginBase::UnpackVersion(int packed, bool decimal)
{
  if (!decimal)
    return packed;
  const int major = (packed >> 16) & 0xFFFF;
  const int minor = (packed >> 8) & 0xFF;
  const int patch = packed & 0xFF;
  return major * 10000 + minor * 100 + patch;
}

void IPluginBase::VersionText(int packed, TextBuffer& str)
{
  str.SetFormatted(32, "v%d.%d.%d", (packed >> 16) & 0xFFFF, (packed >> 8) & 0xFF, packed & 0xFF);
}

int IPluginBase::GetPluginVersion(bool decimal) const { return UnpackVersion(mVersion, decimal); }

void IPluginBase::GetPluginVersionStr(TextBuffer& str) const { VersionText(mVersion, str); }

int IPluginBase::GetHostVersion(bool decimal) const { return UnpackVersion(mHostVersion, decimal); }

void IPluginBase::GetHostVersionStr(TextBuffer& str) const { VersionText(mHostVersion, str); }

const char* IPluginBase::APIName(int api)
{
  static const char* const names[] = {"VST2", "VST3", "AU",  "AUv3", "AAX",
                                      "APP",  "WAM",  "WEB", "CLAP"};
  if (api < 0 || api >= static_cast<int>(sizeof(names) / sizeof(names[0])))
    return "";
  return names[api];
}

const char* IPluginBase::GetAPIStr() const { return APIName(mAPI); }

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
  str.SetFormatted(256, "%s %s (%s), built on %s at %.5s ", version.Get(), GetAPIStr(),
                   GetArchStr(), date ? date : "", time ? time : "");
}

void IPluginBase::MakeDefaultPreset(const char*, int) {}
