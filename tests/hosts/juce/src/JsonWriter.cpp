/*
 * Builds JSON text by appending, with commas placed automatically. A stack holds one flag per open
 * object or array, telling whether the next item needs a comma, and a separate flag marks a key
 * still waiting for its value. Begin and End calls must pair up, since each End pops the stack.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

JsonWriter& JsonWriter::BeginObject()
{
  BeforeValue();
  mText += '{';
  mNeedsComma.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject()
{
  mText += '}';
  mNeedsComma.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
  BeforeValue();
  mText += '[';
  mNeedsComma.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray()
{
  mText += ']';
  mNeedsComma.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
  BeforeValue();
  AppendQuoted(key);
  mText += ':';
  mAfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value)
{
  BeforeValue();
  AppendQuoted(value);
  return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
  // Null() does its own separator handling, so this must come before BeforeValue() or the
  // separator would be handled twice.
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  mText.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Integer(long long value)
{
  BeforeValue();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  mText.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
  BeforeValue();
  mText += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null()
{
  BeforeValue();
  mText += "null";
  return *this;
}

void JsonWriter::BeforeValue()
{
  // The key has already placed the comma. For {"a":1,"b":2} the comma is written by Key("b"), and
  // the 2 only clears this flag.
  if (mAfterKey)
  {
    mAfterKey = false;
    return;
  }
  if (mNeedsComma.empty()) return;
  if (mNeedsComma.back()) mText += ',';
  mNeedsComma.back() = true;
}

void JsonWriter::AppendQuoted(std::string_view value)
{
  mText += '"';
  for (const char c : value)
  {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the < 0x20 test;
    // the cast lets them through unescaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
    {
      mText += '\\';
      mText += c;
    }
    else if (byte < 0x20)
    {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
      mText += escape;
    }
    else
      mText += c;
  }
  mText += '"';
}
