/*
 * Packs bytes into base64 text and unpacks them again with plain shifts on a 32-bit integer.
 * Encoding works in groups of three bytes, while decoding streams six bits per character and emits
 * a byte as soon as eight have gathered.
 */
#include "Base64.h"

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}
} // namespace

std::string Base64Encode(const uint8_t* data, size_t size)
{
  std::string out;
  out.reserve(Base64EncodedLength(size));
  for (size_t i = 0; i < size; i += 3)
  {
    // A short last group leaves its missing bytes zero and writes '=' for them: the single byte
    // 0x4D becomes "TQ==".
    const size_t n = size - i < 3 ? size - i : 3;
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (n > 1)
      group |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (n > 2)
      group |= data[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(n > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back(n > 2 ? kAlphabet[group & 63] : '=');
  }
  return out;
}

size_t Base64DecodeInto(const char* text, size_t textLength, uint8_t* out, size_t outSize)
{
  if (!text || !out)
    return 0;
  size_t written = 0;
  uint32_t bits = 0;
  int nBits = 0;
  for (size_t i = 0; i < textLength && written < outSize; ++i)
  {
    const int value = DecodeChar(text[i]);
    if (value < 0)
      break;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    nBits += 6;
    if (nBits >= 8)
    {
      // The count runs 6, 12 to 4, 10 to 2, 8 to 0, so four characters give three bytes; bits left
      // over at the end are dropped.
      nBits -= 8;
      out[written++] = static_cast<uint8_t>((bits >> nBits) & 0xFF);
    }
  }
  return written;
}
