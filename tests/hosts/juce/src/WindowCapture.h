#pragma once

#include <string>

// Writes the on-screen contents of an X window, child windows included (a plug-in editor
// is usually a child window JUCE cannot paint itself), to a PNG file.
bool CaptureWindowToPng(unsigned long window, const std::string& path, std::string& error);
