#pragma once

#include <cstdarg>
#include <string>

// Heap-backed text with formatted append. Formatting always uses the C locale, so the
// decimal separator is a point whatever locale the host process runs in.
class TextBuffer
{
public:
  TextBuffer() = default;
  explicit TextBuffer(const char* text) { Set(text); }

  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }
  bool Empty() const { return mText.empty(); }

  // maxLength < 0 means no limit; otherwise at most maxLength bytes are kept.
  void Set(const char* text, int maxLength = -1);
  void Append(const char* text, int maxLength = -1);
  void Append(char c) { mText.push_back(c); }

  // printf-style, C locale; maxLength limits the formatted piece (not the whole text).
  void SetFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void AppendFormatted(int maxLength, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  void Clear() { mText.clear(); }
  void Reserve(size_t bytes) { mText.reserve(bytes); }
  const std::string& Str() const { return mText; }

private:
  void AppendV(int maxLength, const char* format, va_list args);
  std::string mText;
};
