#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <string>

// UTF-8 text to a zero-terminated UTF-16 string of at most dstSize - 1 code units; a
// character that would not fit whole is left out. Invalid bytes become U+FFFD.
void UTF8ToUTF16(const char* src, Steinberg::Vst::TChar* dst, int dstSize);

// At most maxUnits UTF-16 code units (fewer at a terminating zero) as UTF-8. Unpaired
// surrogates become U+FFFD.
std::string UTF16ToUTF8(const Steinberg::Vst::TChar* src, int maxUnits);
