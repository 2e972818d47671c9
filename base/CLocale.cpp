/*
 * Wraps the C library's number formatting and parsing so that both use one shared C locale handle.
 */
#include "CLocale.h"

#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace
{
locale_t CLocaleHandle()
{
  // Created on the first call and kept for the life of the process.
  static const locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return handle;
}
} // namespace

int FormatCLocaleV(char* out, size_t size, const char* format, va_list args)
{
  // uselocale changes only this thread's locale, and only for the duration of the call.
  const locale_t previous = uselocale(CLocaleHandle());
  const int result = std::vsnprintf(out, size, format, args);
  uselocale(previous);
  return result;
}

int FormatCLocale(char* out, size_t size, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int result = FormatCLocaleV(out, size, format, args);
  va_end(args);
  return result;
}

double ParseDoubleCLocale(const char* text, char** end)
{
  // This return leaves *end untouched, so a caller passing null text must not rely on it.
  if (!text) return 0.0;
  return strtod_l(text, end, CLocaleHandle());
}
