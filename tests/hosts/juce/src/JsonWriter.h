#pragma once

#include <string>
#include <string_view>
#include <vector>

// Compact JSON text; numbers are written with std::to_chars, so the output never depends on
// the process locale. Non-finite numbers become null.
class JsonWriter
{
public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(double value);
  JsonWriter& Integer(long long value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  const std::string& Text() const { return mText; }

private:
  void BeforeValue();
  void AppendQuoted(std::string_view value);

  std::string mText;
  std::vector<bool> mNeedsComma;
  bool mAfterKey = false;
};
