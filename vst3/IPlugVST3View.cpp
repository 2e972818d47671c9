/*
 * Turns the host's key events into IKeyPress records in two stages. TranslateVST3KeyMessage first
 * settles on a character, from the event or else from the key code, then passes the code and the
 * ASCII text to VST3KeyCodeToVK for the virtual key. Neither function keeps state.
 */
#include "IPlugVST3View.h"

namespace
{
// VST 3 modifier bits; the control key (bit 3) is not used.
constexpr int kShiftBit = 1 << 0;
constexpr int kAlternateBit = 1 << 1;
constexpr int kCommandBit = 1 << 2;
constexpr int kFirstAsciiKeyCode = 128;

struct KeyRange
{
  int first;
  int last;
  int vk; // the virtual key of first; later codes count up from it
  bool counts;
};

// Ranges must not overlap, since the first match wins. Counting rows map a run: code 26 gives 0x60
// + 2 = 0x62.
constexpr KeyRange kKeyTable[] = {
    {1, 1, 0x08, false},   {2, 2, 0x09, false},   {3, 3, 0x0C, false},   {4, 4, 0x0D, false},
    {19, 19, 0x0D, false}, {5, 5, 0x13, false},   {6, 6, 0x1B, false},   {7, 7, 0x20, false},
    {8, 8, 0x22, false},   {16, 16, 0x22, false}, {9, 9, 0x23, false},   {10, 10, 0x24, false},
    {11, 11, 0x25, false}, {12, 12, 0x26, false}, {13, 13, 0x27, false}, {14, 14, 0x28, false},
    {15, 15, 0x21, false}, {17, 17, 0x29, false}, {18, 18, 0x2A, false}, {20, 20, 0x2C, false},
    {21, 21, 0x2D, false}, {22, 22, 0x2E, false}, {23, 23, 0x2F, false}, {24, 33, 0x60, true},
    {34, 34, 0x6A, false}, {35, 35, 0x6B, false}, {36, 36, 0x6C, false}, {37, 37, 0x6D, false},
    {38, 38, 0x6E, false}, {39, 39, 0x6F, false}, {40, 51, 0x70, true},  {52, 52, 0x90, false},
    {53, 53, 0x91, false}, {54, 54, 0x10, false}, {55, 55, 0x11, false}, {56, 56, 0x12, false},
};
} // namespace

int VST3KeyCodeToVK(Steinberg::int16 keyCode, char ascii)
{
  const int code = keyCode;
  // These codes name no key of their own here, so the character decides. Lower case folds to
  // upper: 'a' (97) gives 65.
  if (code == 0 || code == 57)
  {
    if ((ascii >= '0' && ascii <= '9') || (ascii >= 'A' && ascii <= 'Z')) return ascii;
    if (ascii >= 'a' && ascii <= 'z') return ascii - 32;
    return 0;
  }
  // Codes from 128 up carry a character offset by 80: 128 gives 48, the digit '0'.
  if (code >= kFirstAsciiKeyCode) return code - 80;
  for (const KeyRange& range : kKeyTable)
    if (code >= range.first && code <= range.last)
      return range.counts ? range.vk + (code - range.first) : range.vk;
  return 0;
}

IKeyPress TranslateVST3KeyMessage(Steinberg::char16 key, Steinberg::int16 keyCode,
                                  Steinberg::int16 modifiers)
{
  unsigned character = key;
  if (character == 0)
  {
    const int low = keyCode & 0xFF;
    if (low >= kFirstAsciiKeyCode)
      character = static_cast<unsigned>(low - 80);
    else if (keyCode == 7)
      character = 32;
  }
  IKeyPress press;
  // Only a character that is one byte of UTF-8 (ASCII) becomes the key's text.
  if (character != 0 && character < 0x80) press.utf8[0] = static_cast<char>(character);
  // Must follow the text assignment, because codes 0 and 57 are resolved from utf8[0].
  press.VK = VST3KeyCodeToVK(keyCode, press.utf8[0]);
  press.S = (modifiers & kShiftBit) != 0;
  press.A = (modifiers & kAlternateBit) != 0;
  press.C = (modifiers & kCommandBit) != 0;
  return press;
}
