#pragma once

#include "IPlugConstants.h"
#include "TextBuffer.h"
#include "WebViewEditorDelegate.h"

#include <string>

// Identity, parameter set, presets and state of a plug-in instance (UI thread).
class IPluginBase : public WebViewEditorDelegate
{
public:
  IPluginBase(int nParams, int nPresets);

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetVendorName() const { return mVendorName.c_str(); }
  int GetUniqueID() const { return mUniqueID; }
  int GetVendorID() const { return mVendorID; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResize() const { return mHostResize; }
  bool DoesStateChunks() const { return mStateChunks; }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  const char* GetAppGroupID() const { return mAppGroupID.c_str(); }
  EAPI GetAPI() const { return mAPI; }

  int GetPluginVersion(bool decimal) const;
  void GetPluginVersionStr(TextBuffer& str) const;
  int GetHostVersion(bool decimal) const;
  void GetHostVersionStr(TextBuffer& str) const;
  const char* GetAPIStr() const;
  const char* GetArchStr() const;
  void GetBuildInfoStr(TextBuffer& str, const char* date, const char* time) const;

  static const char* APIName(int api);
  static int UnpackVersion(int packed, bool decimal);
  static void VersionText(int packed, TextBuffer& str);

  int NPresets() const { return mNPresets; }
  // Fills the preset slots with the current parameter values under the given name.
  void MakeDefaultPreset(const char* name, int nPresets);

protected:
  std::string mPluginName;
  std::string mProductName;
  std::string mVendorName;
  int mVersion = 0;
  int mUniqueID = 0;
  int mVendorID = 0;
  bool mHasUI = false;
  bool mHostResize = false;
  bool mStateChunks = false;
  EAPI mAPI = kAPIVST3;
  std::string mBundleID;
  std::string mAppGroupID;
  int mHost = -1;
  int mHostVersion = 0;
  int mNPresets = 0;
};
