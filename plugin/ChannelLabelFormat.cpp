/*
 * Decides whether a label format may reach printf. Only one int is passed along, so a second
 * conversion, or one such as "%s", would read an argument that does not exist.
 */
#include "ChannelLabelFormat.h"

#include <cstring>

namespace
{
bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// Width and precision stay below 100 so the formatted text stays small.
const char* SkipSmallNumber(const char* p)
{
  for (int n = 0; n < 2 && IsDigit(*p); ++n)
    ++p;
  return p;
}

bool IsSingleIntFormat(const char* format)
{
  int nConversions = 0;
  for (const char* p = format; *p; ++p)
  {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    // strchr also finds the terminating null, so *p is tested first; otherwise a format ending in
    // "%" would be read past its end.
    while (*p && std::strchr("-+ #0", *p))
      ++p;
    p = SkipSmallNumber(p);
    if (*p == '.') p = SkipSmallNumber(p + 1);
    if (!*p || !std::strchr("diouxX", *p) || ++nConversions > 1) return false;
  }
  return true;
}
} // namespace

void FormatChannelLabel(TextBuffer& label, const char* format, int value, int maxLength)
{
  if (IsSingleIntFormat(format))
    label.SetFormatted(maxLength, format, value);
  else
    label.Set(format, maxLength);
}
