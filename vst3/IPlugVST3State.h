#pragma once

#include "pluginterfaces/base/ibstream.h"

class IPlugVST3;

// The host's component state stream: the plug-in's state chunk followed by the bypass flag
// as a native-order int32. Nothing precedes the chunk.
struct IPlugVST3State
{
  // Appends the stream to nothing; false (and nothing written) when the chunk cannot be made.
  static bool GetState(IPlugVST3& plug, Steinberg::IBStream* stream);
  // Restores the parameters, then the bypass parameter object, from at most the first MiB of
  // the stream. False when the stream ends before the parameter data or the bypass value is
  // complete; parameters whose bytes were complete keep their restored values, and the
  // parameter objects show them.
  static bool SetState(IPlugVST3& plug, Steinberg::IBStream* stream);
};
