#include "IPlugAPIBase.h"

#include <algorithm>

IPlugAPIBase::IPlugAPIBase(Config config, EAPI api)
  : IPluginBase(config.paramCount, config.presetCount)
{
  mUniqueID = config.uniqueID;
  mVendorID = config.vendorID;
  mVersion = config.vendorVersion;
  mPluginName.assign(config.pluginName ? config.pluginName : "");
  mPluginName.resize(std::min(mPluginName.size(), size_t{kMaxPluginNameLength}));
  mProductName.assign(config.productName ? config.productName : "");
  mProductName.resize(std::min(mProductName.size(), size_t{kMaxPluginNameLength}));
  mVendorName.assign(config.vendorName ? config.vendorName : "");
  mVendorName.resize(std::min(mVendorName.size(), size_t{kMaxPluginNameLength}));
  mHasUI = config.hasUI;
  mHostResize = config.hostResize;
  SetEditorSize(config.width, config.height);
  SetSizeConstraints(config.minWidth, config.maxWidth, config.minHeight, config.maxHeight);
  mStateChunks = config.stateChunks;
  mAPI = api;
  mBundleID = config.bundleID ? config.bundleID : "";
  mAppGroupID = config.appGroupID ? config.appGroupID : "";
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  SetParameterValue(paramIdx, normalizedValue);
  OnParamChangeUI(paramIdx, kParamSourceUI);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  OnMessage(msgTag, ctrlTag, dataSize, data);
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double value)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->SetNormalized(value);
  InformHostOfParamChange(paramIdx, value);
  OnParamChange(paramIdx, kParamSourceUI, -1);
}
