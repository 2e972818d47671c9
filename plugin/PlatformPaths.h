#pragma once

class TextBuffer;

// Locations of the plug-in's own files and of the user's standard folders. Results are
// UTF-8 paths; lookups that fail return false with an empty result. On Linux "the bundle
// with identifier X" is the bundle of this very module, found from the module's file, for
// any non-empty identifier. Stateless; safe on any thread.

// fileName may contain folders below the resource folder ("web/index.html"); its extension
// must equal extension, ignoring letter case, and the path written ends in extension.
bool GetResourcePathFromBundle(const char* fileName, const char* extension, TextBuffer& fullPath,
                               const char* bundleID);
// <music folder>/<sharedSubPath>/Resources/<last component of fileName>.
bool GetResourcePathFromSharedLocation(const char* fileName, const char* extension,
                                       TextBuffer& fullPath, const char* sharedSubPath);
// The bundle, then the shared location, then name itself as the path of an existing file.
// instanceHandle plays no role on Linux.
bool LocateResource(const char* name, const char* extension, TextBuffer& result,
                    const char* bundleID, void* instanceHandle, const char* sharedSubPath);

// The module file of the bundle; path unchanged when the module is not in a bundle.
void HostPath(TextBuffer& path, const char* bundleID);
// The folder that contains the bundle, with a trailing "/"; unchanged when there is none.
void PluginPath(TextBuffer& path, const char* bundleID);
// <bundle>/Contents/Resources; empty when the module is not in a bundle.
void BundleResourcePath(TextBuffer& path, const char* bundleID);
bool IsAUv3AppExtensionBundleID(const char* bundleID);

void DesktopPath(TextBuffer& path);
void UserHomePath(TextBuffer& path);
// User: ~/.vst3/presets/<maker>/<plug-in>/, system-wide:
// /usr/share/vst3/presets/<maker>/<plug-in>/.
void VST3PresetsPath(TextBuffer& path, const char* makerName, const char* pluginName,
                     bool systemWide);
// <user configuration folder>/<plug-in>.
void INIPath(TextBuffer& path, const char* pluginName);
// User: $XDG_CONFIG_HOME or ~/.config; system-wide: the first of $XDG_CONFIG_DIRS or /etc/xdg.
void AppSupportPath(TextBuffer& path, bool systemWide);
// Linux has no app groups: always empty.
void AppGroupContainerPath(TextBuffer& path, const char* groupID);
void SharedMusicPath(TextBuffer& path);
// Flatpak or Snap confinement.
bool AppIsSandboxed();
bool IsXPCAuHost();
bool IsOOPAuv3AppExtension();
