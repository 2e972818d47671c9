#pragma once

#include "Config.h"
#include "IPluginBase.h"

// API-independent control side of an instance: routes editor edits and messages to the
// parameters, the host and the audio thread, and declares the host-notification hooks.
class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(Config config, EAPI api);

  virtual void BeginInformHostOfParamChange(int) {}
  virtual void InformHostOfParamChange(int, double) {}
  virtual void EndInformHostOfParamChange(int) {}
  virtual bool EditorResize(int, int) { return false; }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override;

  // value is normalised.
  void SetParameterValue(int paramIdx, double value);
};
