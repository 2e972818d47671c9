// IPluginBase: the serialised parameter state and preset list.
#include "IPluginBase.h"

// Values are written as raw doubles in mParamList order, with no count or tag, so reading them
// back depends on the same parameters in the same order.
bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (const auto& param : mParamList)
  {
    const double value = param->Value();
    chunk.Put(&value);
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  if (startPos >= 0)
  {
    for (const auto& param : mParamList)
    {
      double value = 0.0;
      pos = chunk.Get(&value, pos);
      // Parameters read before the failure keep their new values, and the reset notice below still
      // goes out.
      if (pos < 0) break;
      param->Set(value);
    }
  }
  OnParamReset(kParamSourcePreset);
  return pos < 0 ? -1 : pos;
}

bool IPluginBase::SerializePresets(IByteChunk& chunk) const
{
  for (const auto& preset : mPresets)
  {
    chunk.PutStr(preset->mName);
    chunk.Put(&preset->mInitialized);
    if (preset->mInitialized) chunk.PutChunk(preset->mChunk);
  }
  return true;
}

int IPluginBase::UnserializePresets(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  if (startPos >= 0)
  {
    for (auto& preset : mPresets)
    {
      TextBuffer name;
      pos = chunk.GetStr(name, pos);
      uint8_t flag = 0;
      pos = chunk.Get(&flag, pos);
      if (pos < 0) break;
      const bool initialized = flag & 1;
      if (initialized)
      {
        // The state passes through the live plug-in: it is loaded there and then serialised into
        // the preset's own chunk. That overwrites the live values, which is why RestorePreset runs
        // at the end, also after a failure.
        pos = UnserializeState(chunk, pos);
        if (pos <= 0)
        {
          pos = -1;
          break;
        }
        preset->mChunk.Clear();
        SerializeState(preset->mChunk);
      }
      else
        preset->mChunk.Clear();
      preset->SetName(name.Get());
      preset->mInitialized = initialized;
    }
  }
  RestorePreset(mCurrentPresetIdx);
  return pos < 0 ? -1 : pos;
}
