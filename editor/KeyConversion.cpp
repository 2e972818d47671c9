/*
 * Turns a key event from the page into an IKeyPress, mapping the key number and keeping the text
 * only when it is one whole UTF-8 character.
 */
#include "KeyConversion.h"

#include <cstring>

int DOMKeyToVirtualKey(unsigned keyCode)
{
  const auto in = [keyCode](unsigned lo, unsigned hi) { return keyCode >= lo && keyCode <= hi; };
  if (keyCode == 8 || keyCode == 9 || keyCode == 13 || in(16, 20) || keyCode == 27 || in(32, 40) ||
      keyCode == 45 || keyCode == 46 || in(48, 57) || in(65, 90) || in(112, 123))
    return static_cast<int>(keyCode);
  // Keypad digits fold onto the digit row: 97 becomes 97 - 96 + 48 = 49.
  if (in(96, 105)) return static_cast<int>(keyCode - 96 + 48);
  return 0;
}

namespace
{
// Byte length of the UTF-8 sequence introduced by lead, 0 when lead cannot start one.
size_t SequenceLength(unsigned char lead)
{
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}
} // namespace

IKeyPress ConvertToIKeyPress(unsigned keyCode, const char* utf8, bool shift, bool control, bool alt)
{
  IKeyPress key;
  key.VK = DOMKeyToVirtualKey(keyCode);
  if (utf8 && utf8[0])
  {
    const size_t length = std::strlen(utf8);
    // A lead byte of 0xC3 calls for two bytes. A stray continuation byte gives 0, which no
    // non-empty text can match.
    if (length == SequenceLength(static_cast<unsigned char>(utf8[0])))
      std::memcpy(key.utf8, utf8, length);
  }
  key.S = shift;
  key.C = control;
  key.A = alt;
  return key;
}
