/*
 * Answers the framework's path questions on Linux from three sources: the bundle around this
 * module, the user's XDG folders and a few fixed system paths. LocateResource ties the resource
 * lookups together, trying the bundle, then the shared music folder, then the name as a plain
 * path. Results go into the caller's buffer, and lookups with a bool result report success
 * separately.
 */
#include "PlatformPaths.h"

#include "ModuleBundle.h"
#include "ResourceName.h"
#include "TextBuffer.h"
#include "XdgFolders.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char* program_invocation_short_name;

namespace
{
// The bundle that answers for bundleID; a module outside any bundle answers for none.
bool FindBundle(const char* bundleID, ModuleBundle& bundle)
{
  TextBuffer resolved;
  ResolveBundleID(bundleID, resolved);
  // The identifier only has to be non-empty. It does not select among bundles: the answer is the
  // one this module sits in.
  if (resolved.Empty()) return false;
  bundle = ModuleBundle::OfThisModule();
  return bundle.IsBundle();
}
} // namespace

bool GetResourcePathFromBundle(const char* fileName, const char* extension, TextBuffer& fullPath,
                               const char* bundleID)
{
  fullPath.Clear();
  // An empty placeholder for FindBundle to overwrite; built from null, it is no bundle.
  ModuleBundle bundle(nullptr);
  return FindBundle(bundleID, bundle) && bundle.GetResourcePath(fileName, extension, fullPath);
}

bool GetResourcePathFromSharedLocation(const char* fileName, const char* extension,
                                       TextBuffer& fullPath, const char* sharedSubPath)
{
  fullPath.Clear();
  if (!fileName || !sharedSubPath || !ResourceExtensionMatches(fileName, extension)) return false;
  TextBuffer baseName;
  // Folders in fileName are dropped, so "img/knob.png" is looked up as "knob" directly in the
  // shared Resources folder.
  ResourceNameWithoutExtension(LastPathComponent(fileName), baseName);
  TextBuffer path;
  SharedMusicPath(path);
  if (path.Empty()) return false;
  path.Append('/');
  path.Append(sharedSubPath);
  path.Append("/Resources/");
  path.Append(baseName.Get());
  path.Append('.');
  path.Append(extension);
  if (!IsExistingFile(path.Get())) return false;
  fullPath.Set(path.Get());
  return true;
}

bool LocateResource(const char* name, const char* extension, TextBuffer& result,
                    const char* bundleID, void*, const char* sharedSubPath)
{
  if (!name || !name[0]) return false;
  if (GetResourcePathFromBundle(name, extension, result, bundleID)) return true;
  if (GetResourcePathFromSharedLocation(name, extension, result, sharedSubPath)) return true;
  // The last resort takes name as a path of its own; a relative one is resolved against the
  // process's current folder.
  if (!IsExistingFile(name)) return false;
  result.Set(name);
  return true;
}

void HostPath(TextBuffer& path, const char* bundleID)
{
  ModuleBundle bundle(nullptr);
  // path is written only when a bundle answers.
  if (FindBundle(bundleID, bundle)) path.Set(bundle.ModulePath());
}

void PluginPath(TextBuffer& path, const char* bundleID)
{
  ModuleBundle bundle(nullptr);
  if (FindBundle(bundleID, bundle)) bundle.ContainingFolder(path);
}

void BundleResourcePath(TextBuffer& path, const char* bundleID)
{
  path.Clear();
  ModuleBundle bundle(nullptr);
  if (FindBundle(bundleID, bundle)) bundle.ResourceFolder(path);
}

bool IsAUv3AppExtensionBundleID(const char* bundleID)
{
  return bundleID && std::strstr(bundleID, ".AUv3");
}

void DesktopPath(TextBuffer& path)
{
  UserDirFolder("DESKTOP", "Desktop", path);
}

void UserHomePath(TextBuffer& path)
{
  HomeFolder(path);
}

void VST3PresetsPath(TextBuffer& path, const char* makerName, const char* pluginName,
                     bool systemWide)
{
  TextBuffer root;
  if (systemWide)
    root.Set("/usr/share/vst3/presets");
  else
  {
    HomeFolder(root);
    // Without a home folder the result is empty; going on would give a path starting at "/.vst3".
    if (root.Empty())
    {
      path.Clear();
      return;
    }
    root.Append("/.vst3/presets");
  }
  // The result ends in a slash, as in "/home/u/.vst3/presets/Maker/Plugin/". A null name leaves
  // its component empty.
  path.SetFormatted(-1, "%s/%s/%s/", root.Get(), makerName ? makerName : "",
                    pluginName ? pluginName : "");
}

void INIPath(TextBuffer& path, const char* pluginName)
{
  AppSupportPath(path, false);
  // An empty folder means no configuration home was found; appending to it would point into the
  // file system root.
  if (path.Empty()) return;
  path.Append('/');
  path.Append(pluginName);
}

void AppSupportPath(TextBuffer& path, bool systemWide)
{
  if (systemWide)
    SystemConfigFolder(path);
  else
    ConfigHomeFolder(path);
}

void AppGroupContainerPath(TextBuffer& path, const char*)
{
  path.Clear();
}

void SharedMusicPath(TextBuffer& path)
{
  UserDirFolder("MUSIC", "Music", path);
}

bool AppIsSandboxed()
{
  const char* snap = std::getenv("SNAP");
  // Either sign is enough: the file Flatpak places in its sandbox, or a non-empty SNAP variable.
  return access("/.flatpak-info", F_OK) == 0 || (snap && snap[0]);
}

bool IsXPCAuHost()
{
  // Matches "XPC" anywhere in the process's short name, in capitals only.
  return program_invocation_short_name && std::strstr(program_invocation_short_name, "XPC");
}

bool IsOOPAuv3AppExtension()
{
  return false;
}
