/*
 * Converts text between UTF-8 and the UTF-16 strings of VST 3, replacing malformed input instead
 * of failing.
 */
#include "VST3Strings.h"

#include "Utf8.h"

using Steinberg::Vst::TChar;

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at src and advances it past the bytes consumed.
char32_t DecodeUTF8(const unsigned char*& src)
{
  const unsigned char lead = *src++;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0)
  {
    extra = 1;
    code = lead & 0x1F;
  }
  else if ((lead & 0xF0) == 0xE0)
  {
    extra = 2;
    code = lead & 0x0F;
  }
  else if ((lead & 0xF8) == 0xF0)
  {
    extra = 3;
    code = lead & 0x07;
  }
  else
    return kReplacement;
  for (int i = 0; i < extra; ++i)
  {
    // The terminating zero fails this test too, so a cut-off sequence never reads past the end.
    // The offending byte is not consumed and is decoded next as a lead byte.
    if ((*src & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (*src++ & 0x3F);
  }
  static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, such as C0 80 for 0, as well as surrogates and values above the
  // Unicode range.
  if (code < kMinForLength[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return kReplacement;
  return code;
}
} // namespace

void UTF8ToUTF16(const char* src, TChar* dst, int dstSize)
{
  if (!dst || dstSize <= 0) return;
  int n = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(src ? src : "");
  while (*in)
  {
    const char32_t code = DecodeUTF8(in);
    if (code >= 0x10000)
    {
      // One unit stays reserved for the final zero, and a pair is written whole or not at all.
      if (n + 2 > dstSize - 1) break;
      // For U+1F600, v is 0xF600, which gives D83D and DE00.
      const char32_t v = code - 0x10000;
      dst[n++] = static_cast<TChar>(0xD800 + (v >> 10));
      dst[n++] = static_cast<TChar>(0xDC00 + (v & 0x3FF));
    }
    else
    {
      if (n + 1 > dstSize - 1) break;
      dst[n++] = static_cast<TChar>(code);
    }
  }
  dst[n] = 0;
}

std::string UTF16ToUTF8(const TChar* src, int maxUnits)
{
  std::string out;
  if (!src) return out;
  for (int i = 0; i < maxUnits && src[i]; ++i)
  {
    const char32_t unit = static_cast<char16_t>(src[i]);
    // The bound keeps the look-ahead inside maxUnits; a high surrogate in the last unit counts as
    // unpaired.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < maxUnits)
    {
      const char32_t next = static_cast<char16_t>(src[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF)
      {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  return out;
}
