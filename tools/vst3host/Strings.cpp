/*
 * Converts text between the UTF-16 used by the VST 3 interfaces and UTF-8, and compares strings
 * without regard to ASCII case. Both converters work one code point at a time, so a surrogate pair
 * on one side corresponds to a four-byte sequence on the other.
 */
#include "Strings.h"

#include "Utf8.h"

#include <cctype>

namespace vst3host
{
std::string ToUtf8(const Steinberg::char16* text, int maxLength)
{
  std::string out;
  for (int i = 0; i < maxLength && text[i] != 0; ++i)
  {
    char32_t unit = static_cast<char16_t>(text[i]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < maxLength)
    {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000)
      {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra increment
        // keeps the low half from being read again.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, unit);
  }
  return out;
}

void ToUtf16(const std::string& text, Steinberg::char16* out, int capacity)
{
  if (capacity <= 0) return;
  int n = 0;
  for (size_t i = 0; i < text.size() && n + 1 < capacity;)
  {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t cp = byte;
    int extra = 0;
    if (byte >= 0xF0)
    {
      cp = byte & 0x07;
      extra = 3;
    }
    else if (byte >= 0xE0)
    {
      cp = byte & 0x0F;
      extra = 2;
    }
    else if (byte >= 0xC0)
    {
      cp = byte & 0x1F;
      extra = 1;
    }
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (cp >= 0x10000)
    {
      // A pair needs two units plus the terminator: at n = 0 it fits a capacity of 3, while with 2
      // the text ends here rather than on half a pair.
      if (n + 2 >= capacity) break;
      cp -= 0x10000;
      out[n++] = static_cast<Steinberg::char16>(0xD800 + (cp >> 10));
      out[n++] = static_cast<Steinberg::char16>(0xDC00 + (cp & 0x3FF));
    }
    else
      out[n++] = static_cast<Steinberg::char16>(cp);
  }
  out[n] = 0;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
} // namespace vst3host
