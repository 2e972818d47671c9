/*
 * Builds text in a string, with every formatted write going through AppendV and then Append, where
 * the length limit is applied.
 */
#include "TextBuffer.h"

#include "CLocale.h"

#include <cstring>
#include <vector>

void TextBuffer::Set(const char* text, int maxLength)
{
  mText.clear();
  Append(text, maxLength);
}

void TextBuffer::Append(const char* text, int maxLength)
{
  if (!text) return;
  size_t length = std::strlen(text);
  if (maxLength >= 0 && length > static_cast<size_t>(maxLength))
    length = static_cast<size_t>(maxLength);
  mText.append(text, length);
}

void TextBuffer::SetFormatted(int maxLength, const char* format, ...)
{
  mText.clear();
  va_list args;
  va_start(args, format);
  AppendV(maxLength, format, args);
  va_end(args);
}

void TextBuffer::AppendFormatted(int maxLength, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  AppendV(maxLength, format, args);
  va_end(args);
}

void TextBuffer::AppendV(int maxLength, const char* format, va_list args)
{
  // Formatting consumes a va_list, so the measuring pass gets a copy and args stays unread for the
  // second pass.
  va_list measure;
  va_copy(measure, args);
  const int needed = FormatCLocaleV(nullptr, 0, format, measure);
  va_end(measure);
  // A formatting error or an empty result appends nothing, though SetFormatted has already cleared
  // the old text.
  if (needed <= 0) return;
  std::vector<char> piece(static_cast<size_t>(needed) + 1);
  FormatCLocaleV(piece.data(), piece.size(), format, args);
  Append(piece.data(), maxLength);
}
