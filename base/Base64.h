#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// RFC 4648 base64 with the standard alphabet ("+", "/") and "=" fill.

// 4 * ceil(size / 3) characters.
std::string Base64Encode(const uint8_t* data, size_t size);
inline size_t Base64EncodedLength(size_t size) { return 4 * ((size + 2) / 3); }

// Decodes at most textLength characters of text into out, stopping at the first character
// outside the alphabet ("=" included) or when outSize bytes are written. Never reads past
// textLength or writes past outSize. Returns the number of bytes written.
size_t Base64DecodeInto(const char* text, size_t textLength, uint8_t* out, size_t outSize);
