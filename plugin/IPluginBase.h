#pragma once

#include "IByteChunk.h"
#include "IPlugConstants.h"
#include "IPreset.h"
#include "TextBuffer.h"
#include "WebViewEditorDelegate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

  // Bulk parameter operations. Ranges are inclusive; indices outside the list are skipped.
  // None of them informs the host or the editor.
  using ParamFunc = std::function<void(int paramIdx, IParam& param)>;
  void InitParamRange(int startIdx, int endIdx, int countStart, const char* nameFmtStr,
                      double defaultVal, double minVal, double maxVal, double step,
                      const char* label = "", int flags = 0, const char* group = "",
                      const Shape& shape = ShapeLinear{}, EParamUnit unit = kUnitCustom,
                      DisplayFunc displayFunc = nullptr);
  void CloneParamRange(int cloneStartIdx, int cloneEndIdx, int startIdx, const char* searchStr = "",
                       const char* replaceStr = "", const char* newGroup = "");
  void CopyParamValues(int startSrcIdx, int startDestIdx, int nToCopy);
  // Pairs the parameters of both groups in index order; a shorter outGroup takes only as
  // many values as it has parameters.
  void CopyParamValues(const char* inGroup, const char* outGroup);
  void ForParamInRange(int startIdx, int endIdx, const ParamFunc& func);
  void ForParamInGroup(const char* group, const ParamFunc& func);
  void DefaultParamValues();
  void DefaultParamValues(int startIdx, int endIdx);
  void DefaultParamValues(const char* group);
  void RandomiseParamValues();
  void RandomiseParamValues(int startIdx, int endIdx);
  void RandomiseParamValues(const char* group);

  // Preset slots. Make operations take the first uninitialised slot and do nothing when
  // every slot is taken.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  void EnsureDefaultPreset();
  // One value per parameter: int for bool, int and enum parameters, double otherwise.
  void MakePreset(const char* name, ...);
  // nParamsNamed pairs of (int index, value typed as for MakePreset). An index outside the
  // list ends the reading, since the type of its value is unknown.
  void MakePresetFromNamedParams(const char* name, int nParamsNamed, ...);
  void MakePresetFromChunk(const char* name, const IByteChunk& chunk);
  // Bytes the blob does not supply are zero; a negative sizeOfChunk makes no preset.
  void MakePresetFromBlob(const char* name, const char* blob, int sizeOfChunk);
  void PruneUninitializedPresets();
  bool RestorePreset(int idx);
  bool RestorePreset(const char* name);
  // "" when idx is not a slot.
  const char* GetPresetName(int idx) const;
  void ModifyCurrentPreset(const char* name = nullptr);
  // Null when idx is not a slot.
  const IPreset* GetPreset(int idx) const;

  virtual void OnPresetsModified() {}
  virtual void InformHostOfPresetChange() {}

  // State chunk. Readers return the position after what they read, or -1.
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializeState(const IByteChunk& chunk, int startPos)
  {
    return UnserializeParams(chunk, startPos);
  }
  virtual bool SerializeVST3CtrlrState(IByteChunk&) const { return true; }
  virtual int UnserializeVST3CtrlrState(const IByteChunk&, int startPos) { return startPos; }
  bool SerializeParams(IByteChunk& chunk) const;
  // Parameters whose 8 bytes are complete take their stored value through Set; the others
  // keep theirs. -1 when the chunk ends early.
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  bool SerializePresets(IByteChunk& chunk) const;
  // A slot whose entry is incomplete keeps its name, flag and chunk.
  int UnserializePresets(const IByteChunk& chunk, int startPos);

  // Program (.fxp) and bank (.fxb) files. A damaged or foreign file is rejected as a whole
  // and changes nothing. A parameter bank's programs beyond the last slot are checked but
  // not applied; a slot whose own chunk is damaged still takes its program.
  bool SavePresetAsFXP(const char* path) const;
  bool SaveBankAsFXB(const char* path) const;
  bool LoadPresetFromFXP(const char* path);
  bool LoadBankFromFXB(const char* path);
  // The same loaders on the bytes of a file.
  bool LoadPresetFromFXPChunk(const IByteChunk& file);
  bool LoadBankFromFXBChunk(const IByteChunk& file);
  void MakePresetFXP(IByteChunk& file) const;
  void MakeBankFXB(IByteChunk& file) const;

  // Append one line of source that recreates the current preset.
  void DumpMakePresetSrc(const char* path) const;
  void DumpMakePresetFromNamedParamsSrc(const char* path, const char* const* paramEnumNames) const;
  // Chunks above kMaxBlobChunkSize bytes are not dumped.
  void DumpPresetBlob(const char* path) const;
  static constexpr int kMaxBlobChunkSize = 1539;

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

  std::vector<std::unique_ptr<IPreset>> mPresets;
  int mCurrentPresetIdx = 0;

private:
  IPreset* FirstUninitializedPreset();
  IPreset* CurrentPreset();
  const IPreset* CurrentPreset() const;
  const char* CurrentPresetName() const;
  void AppendPresetValue(TextBuffer& line, int paramIdx) const;
  bool AppendToFile(const char* path, const TextBuffer& text) const;

  // Everything a rejected file must leave as it was.
  struct Snapshot
  {
    std::vector<IPreset> presets;
    int currentPresetIdx = 0;
    IByteChunk state;
  };
  Snapshot TakeSnapshot() const;
  void RestoreSnapshot(const Snapshot& snapshot);
  bool LoadParamBank(const IByteChunk& file);
  // Each value through FromNormalized and Set, so none escapes its parameter's range.
  void ApplyNormalizedValues(const std::vector<float>& values);
};
