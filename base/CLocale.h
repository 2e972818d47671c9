#pragma once

#include <cstdarg>
#include <cstddef>

// Number formatting and parsing that ignore the process locale: hosts may run under a
// comma-decimal locale, yet every text the plug-in writes or reads uses a point.

// vsnprintf in the C locale; returns what vsnprintf returns.
int FormatCLocaleV(char* out, size_t size, const char* format, va_list args);
int FormatCLocale(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// strtod in the C locale.
double ParseDoubleCLocale(const char* text, char** end = nullptr);

// atof in the C locale: leading blanks skipped, trailing text ignored, 0 when no number.
inline double AtofCLocale(const char* text)
{
  return ParseDoubleCLocale(text, nullptr);
}
