/*
 * Fits text into fixed-size fields, cutting only between UTF-8 characters.
 */
#include "FixedText.h"

#include <cstring>

namespace
{
bool IsUtf8Continuation(char c)
{
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
} // namespace

void CopyFixedText(char (&field)[kParamTextSize], const char* text)
{
  if (!text)
  {
    field[0] = '\0';
    return;
  }
  std::size_t length = strnlen(text, kParamTextSize);
  if (length == kParamTextSize)
  {
    length = kParamTextSize - 1;
    // A two-byte character at bytes 30 and 31 has its second byte here, so length drops to 30 and
    // the character goes whole.
    while (length > 0 && IsUtf8Continuation(text[length]))
      --length;
  }
  std::memmove(field, text, length); // field and text may be the same buffer
  field[length] = '\0';
}
