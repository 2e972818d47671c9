#pragma once

#include "TextBuffer.h"

#include <cstdint>
#include <string_view>

// RFC 4648 base64 with the standard alphabet, "=" padding and no line breaks.

// Appends the encoding of size bytes to out.
void Base64Encode(const uint8_t* data, int size, TextBuffer& out);

// Characters needed for size bytes.
constexpr int Base64EncodedLength(int size)
{
  return (size + 2) / 3 * 4;
}

// Decodes into dest, which is zero-filled first: stops at the end of text, at the first
// character outside the alphabet ("=" included) or when destSize bytes are written.
// Returns the number of bytes decoded; a trailing group too short to complete a byte
// decodes nothing.
int Base64Decode(std::string_view text, uint8_t* dest, int destSize);
