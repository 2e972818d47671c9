/*
 * Converts bytes to base64 text and back by regrouping bits. Encoding packs up to three bytes into
 * a 24-bit group and emits four characters; decoding shifts in six bits per character and takes a
 * byte out as soon as eight are waiting.
 */
#include "Base64.h"

#include <cstring>

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c)
{
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
} // namespace

void Base64Encode(const uint8_t* data, int size, TextBuffer& out)
{
  if (!data || size <= 0) return;
  for (int i = 0; i < size; i += 3)
  {
    const int remaining = size - i;
    // Missing bytes leave zero bits in the group: the single byte 0x4D gives "TQ==".
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (remaining > 1) group |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (remaining > 2) group |= data[i + 2];
    out.Append(kAlphabet[(group >> 18) & 63]);
    out.Append(kAlphabet[(group >> 12) & 63]);
    out.Append(remaining > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    out.Append(remaining > 2 ? kAlphabet[group & 63] : '=');
  }
}

int Base64Decode(std::string_view text, uint8_t* dest, int destSize)
{
  if (!dest || destSize <= 0) return 0;
  std::memset(dest, 0, static_cast<size_t>(destSize));
  uint32_t bits = 0;
  int nBits = 0;
  int written = 0;
  for (const char c : text)
  {
    const int sextet = SextetOf(c);
    if (sextet < 0) break;
    bits = ((bits << 6) | static_cast<uint32_t>(sextet)) & 0xFFFFFF;
    nBits += 6;
    if (nBits >= 8)
    {
      nBits -= 8;
      // nBits now counts the bits left over for the next byte; the cast cuts off older bits that
      // were already written.
      dest[written++] = static_cast<uint8_t>(bits >> nBits);
      if (written == destSize) break;
    }
  }
  return written;
}
