#pragma once

#include <cstddef>

// Size of every fixed text field of a parameter: 31 bytes and the terminating zero.
inline constexpr std::size_t kParamTextSize = 32;

// Copies text into a field of kParamTextSize bytes. Longer texts are cut to 31 bytes, moved back
// to the start of a UTF-8 sequence so the field never ends in half a character. Null gives "".
void CopyFixedText(char (&field)[kParamTextSize], const char* text);
