/*
 * Works out from a module's path alone which bundle surrounds it, then builds resource paths
 * inside that bundle. The constructor peels folders off the end of the path and stores the bundle
 * folder only if each level fits; otherwise it stays empty and the lookups give empty or false.
 * The file system is consulted just once per lookup, to check that the finished path names a file.
 */
#include "ModuleBundle.h"

#include "ResourceName.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace
{
bool EndsWith(std::string_view text, std::string_view end)
{
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Splits path at its last "/" into parent and name; false when there is no parent.
bool SplitLast(std::string_view path, std::string_view& parent, std::string_view& name)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  parent = path.substr(0, slash);
  name = path.substr(slash + 1);
  return true;
}
} // namespace

ModuleBundle::ModuleBundle(const char* modulePath) : mModulePath(modulePath ? modulePath : "")
{
  // The views below point into mModulePath, so it must not change while they are in use.
  std::string_view path = mModulePath.Str();
  if (path.empty() || path[0] != '/') return;
  std::string_view archFolder, moduleName, contents, archName, bundle, contentsName;
  if (!SplitLast(path, archFolder, moduleName) || moduleName.empty()) return;
  std::string_view lv2Parent, lv2Name;
  // The flat LV2 layout is tried first, as it needs only one folder level. The size test refuses a
  // folder named just ".lv2".
  if (SplitLast(archFolder, lv2Parent, lv2Name) && EndsWith(lv2Name, ".lv2") && lv2Name.size() > 4)
  {
    mBundleFolder.Set(std::string(archFolder).c_str());
    mFlat = true;
    return;
  }
  // 6 is the length of "-linux", so "x86_64-linux" passes and a bare "-linux" does not.
  if (!SplitLast(archFolder, contents, archName) || !EndsWith(archName, "-linux") ||
      archName.size() == 6)
    return;
  if (!SplitLast(contents, bundle, contentsName) || contentsName != "Contents") return;
  std::string_view parent, bundleName;
  if (!SplitLast(bundle, parent, bundleName) || !EndsWith(bundleName, ".vst3") ||
      bundleName.size() == 5)
    return;
  mBundleFolder.Set(std::string(bundle).c_str());
}

void ModuleBundle::ResourceFolder(TextBuffer& folder) const
{
  folder.Clear();
  if (!IsBundle()) return;
  folder.Set(mBundleFolder.Get());
  if (!mFlat) folder.Append("/Contents/Resources");
}

void ModuleBundle::ContainingFolder(TextBuffer& folder) const
{
  folder.Clear();
  if (!IsBundle()) return;
  const std::string& bundle = mBundleFolder.Str();
  // The + 1 keeps the slash: for "/a/b.vst3" the last one is at 2, so 3 characters, "/a/", are
  // copied.
  folder.Set(bundle.c_str(), static_cast<int>(bundle.rfind('/') + 1));
}

bool ModuleBundle::GetResourcePath(const char* fileName, const char* extension,
                                   TextBuffer& fullPath) const
{
  fullPath.Clear();
  if (!IsBundle() || !fileName || !ResourceExtensionMatches(fileName, extension) ||
      PathLeavesItsFolder(fileName))
    return false;
  TextBuffer name;
  ResourceNameWithoutExtension(fileName, name);
  TextBuffer path;
  ResourceFolder(path);
  path.Append('/');
  path.Append(name.Get());
  path.Append('.');
  path.Append(extension);
  // The candidate is built in a local buffer, so fullPath stays empty when the file is missing.
  if (!IsExistingFile(path.Get())) return false;
  fullPath.Set(path.Get());
  return true;
}

ModuleBundle ModuleBundle::OfThisModule()
{
  TextBuffer path;
  ThisModulePath(path);
  return ModuleBundle(path.Get());
}

bool IsExistingFile(const char* path)
{
  struct stat info
  {
  };
  return path && path[0] && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}
