#pragma once

#include "TextBuffer.h"

// The bundle around a module file: VST 3's <name>.vst3/Contents/<arch>-linux/<module>.so, with
// its resources in <name>.vst3/Contents/Resources, or LV2's <name>.lv2/<module>.so, with its
// resources in <name>.lv2 itself. The path is taken as given, symbolic links
// and all, so a bundle linked into ~/.vst3 finds the resources next to the link.
class ModuleBundle
{
public:
  explicit ModuleBundle(const char* modulePath);
  // The module this code is linked into (the plug-in .so, or the executable in tests).
  static ModuleBundle OfThisModule();

  bool IsBundle() const { return !mBundleFolder.Empty(); }
  const char* ModulePath() const { return mModulePath.Get(); }
  // Empty when the module is not inside a bundle.
  const char* BundleFolder() const { return mBundleFolder.Get(); }

  // <bundle>/Contents/Resources (<bundle> for LV2), or empty.
  void ResourceFolder(TextBuffer& folder) const;
  // The folder holding the bundle, with a trailing "/", or empty.
  void ContainingFolder(TextBuffer& folder) const;
  // The lookup of GetResourcePathFromBundle against this bundle.
  bool GetResourcePath(const char* fileName, const char* extension, TextBuffer& fullPath) const;

private:
  TextBuffer mModulePath;
  TextBuffer mBundleFolder;
  bool mFlat = false; // LV2: resources beside the modules
};

// The file this code was loaded from, absolute; empty when it cannot be found.
void ThisModulePath(TextBuffer& path);
// True when path names an existing regular file (after following links).
bool IsExistingFile(const char* path);
