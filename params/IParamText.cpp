// Display texts, parsing of typed texts and the JSON description of a parameter.
#include "IParam.h"

#include <CLocale.h>

#include <cstring>

namespace
{
// The widest text, in characters, that GetDisplay and FormatNumber pass on as a limit; a custom
// formatter is not bound by it.
constexpr int kDisplayLimit = 32;
constexpr int kJSONPieceLimit = 8192;

const char* TypeWord(EParamType type)
{
  switch (type)
  {
  case kTypeBool:
    return "bool";
  case kTypeInt:
    return "int";
  case kTypeEnum:
    return "enum";
  case kTypeDouble:
    return "float";
  case kTypeNone:
    // No word for an uninitialised type: GetJSON tests for null and leaves the "type" key out.
    break;
  }
  return nullptr;
}
} // namespace

// Compares doubles exactly, so a value must equal the stored one to the last bit. The result
// points into mDisplayTexts and may dangle once SetDisplayText appends another entry.
const DisplayText* IParam::FindDisplayText(double value) const
{
  for (const DisplayText& entry : mDisplayTexts)
    if (entry.mValue == value) return &entry;
  return nullptr;
}

void IParam::GetDisplay(double value, bool normalized, TextBuffer& display,
                        bool withDisplayText) const
{
  if (normalized) value = FromNormalized(value);
  // A custom formatter wins over both named texts and withDisplayText. It gets the plain value,
  // which is why the normalised input is converted first.
  if (mDisplayFunc)
  {
    display.Clear();
    mDisplayFunc(value, display);
    return;
  }
  if (withDisplayText)
  {
    const DisplayText* entry = FindDisplayText(value);
    // An entry with an empty text counts as unnamed here, so the number is shown instead.
    if (entry && entry->mText[0])
    {
      display.Set(entry->mText, kDisplayLimit);
      return;
    }
  }
  FormatNumber(value, display);
}

void IParam::FormatNumber(double value, TextBuffer& display) const
{
  double shown = (mFlags & kFlagNegateDisplay) ? -value : value;
  if (value == 0.0) shown = 0.0; // never print "-0"
  // Adding 0.0 turns a rounded negative zero into plain zero: -0.3 rounds to -0.0 and prints as
  // "0". The sign flag has no effect in this branch.
  if (mDisplayPrecision <= 0)
  {
    // Same digits as printing the rounded integer with %d, without overflowing an int.
    display.SetFormatted(kDisplayLimit, "%.0f", std::round(shown) + 0.0);
  }
  else if (!(mFlags & kFlagSignDisplay) || value == 0.0)
    display.SetFormatted(kDisplayLimit, "%.*f", mDisplayPrecision, shown);
  else
    display.SetFormatted(kDisplayLimit, "%+.*f", mDisplayPrecision, shown);
}

const char* IParam::GetDisplayText(double value) const
{
  const DisplayText* entry = FindDisplayText(value);
  return entry ? entry->mText : "";
}

const char* IParam::GetLabel() const
{
  // The fraction is dropped before the lookup: a current value of 2.7 finds the entry stored for
  // 2.
  const DisplayText* entry = FindDisplayText(std::trunc(Value()));
  return entry && entry->mText[0] ? "" : mLabel;
}

// Needs a full, case-sensitive match; of equal texts the earliest entry wins. On failure value
// stays untouched.
bool IParam::MapDisplayText(const char* text, double* value) const
{
  if (!text) return false;
  for (const DisplayText& entry : mDisplayTexts)
  {
    if (std::strcmp(entry.mText, text) == 0)
    {
      if (value) *value = entry.mValue;
      return true;
    }
  }
  return false;
}

// Named texts are tried before numbers, so an entry called "10" may map to any value. A mapped
// value is returned as stored, without Constrain.
double IParam::StringToValue(const char* text) const
{
  double mapped = 0.0;
  if (MapDisplayText(text, &mapped)) return mapped;
  if (mType == kTypeBool || mType == kTypeEnum) return 0.0;
  double value = AtofCLocale(text);
  // Undoes the negation made by FormatNumber, so a typed "-3" becomes 3. This has to precede
  // Constrain, whose limits apply to the plain value.
  if (mFlags & kFlagNegateDisplay) value = -value;
  return Constrain(value);
}

void IParam::GetJSON(TextBuffer& json, int index) const
{
  json.AppendFormatted(kJSONPieceLimit, "{");
  json.AppendFormatted(kJSONPieceLimit, "\"id\":%i, ", index);
  json.AppendFormatted(kJSONPieceLimit, "\"name\":\"%s\", ", mName);
  if (const char* typeWord = TypeWord(mType))
    json.AppendFormatted(kJSONPieceLimit, "\"type\":\"%s\", ", typeWord);
  json.AppendFormatted(kJSONPieceLimit, "\"min\":%f, ", mMin);
  json.AppendFormatted(kJSONPieceLimit, "\"max\":%f, ", mMax);
  json.AppendFormatted(kJSONPieceLimit, "\"default\":%f, ", mDefault);
  json.AppendFormatted(kJSONPieceLimit, "\"display_type\":%i, ", mShape->GetDisplayType());
  json.AppendFormatted(kJSONPieceLimit, "\"rate\":\"control\"");
  json.AppendFormatted(kJSONPieceLimit, "}");
}
