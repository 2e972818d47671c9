#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <string>

namespace vst3host
{
// UTF-16 (VST 3 String128 and friends, zero-terminated) to UTF-8.
std::string ToUtf8(const Steinberg::char16* text, int maxLength = 128);
// UTF-8 into a zero-terminated UTF-16 buffer of `capacity` units; truncates.
void ToUtf16(const std::string& text, Steinberg::char16* out, int capacity);
// Case-insensitive equality of ASCII letters; other bytes compare exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
} // namespace vst3host
