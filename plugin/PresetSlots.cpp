// IPluginBase: preset slots.
#include "Base64.h"
#include "IPluginBase.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <utility>

namespace
{
// Marks a value MakePresetFromNamedParams did not receive.
constexpr double kUnusedParamValue = 9.999e-8;

// Decides how va_arg reads a value. bool and int arguments arrive as int, and reading one as
// double, or the reverse, is undefined behaviour, so callers must write 1.0, not 1, for a double
// parameter.
bool TakesIntArgument(const IParam& param)
{
  const EParamType type = param.Type();
  return type == kTypeBool || type == kTypeInt || type == kTypeEnum;
}
} // namespace

IPreset* IPluginBase::FirstUninitializedPreset()
{
  for (auto& preset : mPresets)
    if (!preset->mInitialized) return preset.get();
  return nullptr;
}

IPreset* IPluginBase::CurrentPreset()
{
  // The cast is legitimate because this overload runs only on a non-const object; the range check
  // stays in GetPreset.
  return const_cast<IPreset*>(std::as_const(*this).CurrentPreset());
}

const IPreset* IPluginBase::CurrentPreset() const
{
  return GetPreset(mCurrentPresetIdx);
}

const char* IPluginBase::CurrentPresetName() const
{
  return GetPresetName(mCurrentPresetIdx);
}

const IPreset* IPluginBase::GetPreset(int idx) const
{
  // Also covers a current index that names no slot, such as 0 when the list is empty.
  if (idx < 0 || idx >= NPresets()) return nullptr;
  return mPresets[static_cast<size_t>(idx)].get();
}

void IPluginBase::MakeDefaultPreset(const char* name, int nPresets)
{
  for (int i = 0; i < nPresets; ++i)
  {
    IPreset* preset = FirstUninitializedPreset();
    if (!preset) return;
    // Setting the flag makes the next pass find the following free slot.
    preset->mInitialized = true;
    preset->SetName(name ? name : "Empty");
    SerializeState(preset->mChunk);
  }
}

void IPluginBase::EnsureDefaultPreset()
{
  // One pass per slot is enough to fill every free one; slots already initialised are not touched,
  // and surplus passes return early.
  MakeDefaultPreset("Empty", NPresets());
}

void IPluginBase::MakePreset(const char* name, ...)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset) return;
  preset->mInitialized = true;
  preset->SetName(name);
  va_list args;
  va_start(args, name);
  for (const auto& param : mParamList)
  {
    const double value =
        TakesIntArgument(*param) ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
    // Stored as given, without a range check; the parameter's Set sees the value when the preset
    // is restored.
    preset->mChunk.Put(&value);
  }
  va_end(args);
}

void IPluginBase::MakePresetFromNamedParams(const char* name, int nParamsNamed, ...)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset) return;
  preset->mInitialized = true;
  preset->SetName(name);
  std::vector<double> values(mParamList.size(), kUnusedParamValue);
  va_list args;
  va_start(args, nParamsNamed);
  for (int i = 0; i < nParamsNamed; ++i)
  {
    const int paramIdx = va_arg(args, int);
    const IParam* param = GetParam(paramIdx);
    if (!param) break;
    // If an index is named twice, the later pair wins.
    values[static_cast<size_t>(paramIdx)] =
        TakesIntArgument(*param) ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
  }
  va_end(args);
  for (size_t i = 0; i < values.size(); ++i)
  {
    // Parameters that were not named take their current value. Exact comparison works because the
    // marker is only copied, never calculated with.
    if (values[i] == kUnusedParamValue) values[i] = mParamList[i]->Value();
    preset->mChunk.Put(&values[i]);
  }
}

void IPluginBase::MakePresetFromChunk(const char* name, const IByteChunk& chunk)
{
  IPreset* preset = FirstUninitializedPreset();
  if (!preset) return;
  preset->mInitialized = true;
  preset->SetName(name);
  preset->mChunk.PutChunk(chunk);
}

void IPluginBase::MakePresetFromBlob(const char* name, const char* blob, int sizeOfChunk)
{
  if (sizeOfChunk < 0) return;
  // A null blob counts as empty text, since a string_view must not be built from a null pointer.
  const std::string_view text = blob ? std::string_view(blob) : std::string_view();
  IByteChunk chunk;
  chunk.SetSize(sizeOfChunk);
  Base64Decode(text, chunk.GetData(), sizeOfChunk);
  MakePresetFromChunk(name, chunk);
}

void IPluginBase::PruneUninitializedPresets()
{
  // Later slots move down to close the gaps: if only slots 0 and 2 are initialised, slot 2 becomes
  // slot 1.
  std::erase_if(mPresets, [](const auto& preset) { return !preset->mInitialized; });
}

bool IPluginBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets()) return false;
  IPreset& preset = *mPresets[static_cast<size_t>(idx)];
  if (preset.mInitialized)
  {
    // A result of 0 means that nothing was read and counts as failure too. On failure the current
    // index stays, though parameters read before the data ended may have changed.
    if (UnserializeState(preset.mChunk, 0) <= 0) return false;
  }
  else
  {
    preset.mInitialized = true;
    // The number follows the count of names that contain "user preset": with two of them present,
    // this slot becomes "user preset 3".
    const auto userPresets =
        std::count_if(mPresets.begin(), mPresets.end(),
                      [](const auto& p) { return std::strstr(p->mName, "user preset"); });
    TextBuffer name;
    name.SetFormatted(kMaxPresetNameLength, "%s %d", "user preset",
                      static_cast<int>(userPresets) + 1);
    preset.SetName(name.Get());
    preset.mChunk.Clear();
    if (!SerializeState(preset.mChunk)) return false;
  }
  // Set before the callbacks, so that they see the new index.
  mCurrentPresetIdx = idx;
  OnPresetsModified();
  OnRestoreState();
  return true;
}

bool IPluginBase::RestorePreset(const char* name)
{
  if (!name || !*name) return false;
  // With duplicate names the lowest slot is used, and its result is returned even if restoring it
  // fails.
  for (int i = 0; i < NPresets(); ++i)
    if (std::strcmp(mPresets[static_cast<size_t>(i)]->mName, name) == 0) return RestorePreset(i);
  return false;
}

const char* IPluginBase::GetPresetName(int idx) const
{
  const IPreset* preset = GetPreset(idx);
  return preset ? preset->mName : "";
}

void IPluginBase::ModifyCurrentPreset(const char* name)
{
  IPreset* preset = CurrentPreset();
  if (!preset) return;
  // Serialising appends, so the old state has to be removed first.
  preset->mChunk.Clear();
  SerializeState(preset->mChunk);
  if (name && *name) preset->SetName(name);
}
