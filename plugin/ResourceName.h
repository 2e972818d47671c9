#pragma once

class TextBuffer;

// Name rules of the resource lookups. The extension of a name is the text after its last
// "."; a name without "." is its own extension.
bool ResourceExtensionMatches(const char* fileName, const char* extension);
// fileName up to (not including) its last "."; the whole name when it has none.
void ResourceNameWithoutExtension(const char* fileName, TextBuffer& result);
// The text after the last "/" (the whole name when there is none).
const char* LastPathComponent(const char* path);
// True when a "/"-separated component is "..": such a name could leave the folder it is
// looked up in.
bool PathLeavesItsFolder(const char* path);
// A ".AUv3" identifier is served by the bundle "<identifier>Framework".
void ResolveBundleID(const char* bundleID, TextBuffer& resolved);
