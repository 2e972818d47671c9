// IPluginBase: source lines that recreate the current preset with the preset-making calls.
#include "Base64.h"
#include "IPluginBase.h"

#include <cstdio>

namespace
{
// The name as a C string literal: quotes, backslashes and control bytes are escaped, so a
// name taken from a file cannot end the literal early.
void AppendQuoted(TextBuffer& line, const char* text)
{
  line.Append('"');
  for (const char* c = text; *c; ++c)
  {
    // The unsigned copy keeps bytes from 0x80 up, such as parts of a UTF-8 name, out of the
    // control range where char is signed. An escape has three octal digits, the most C reads, so a
    // digit after it stays separate: byte 1 followed by "2" gives \0012.
    const auto byte = static_cast<unsigned char>(*c);
    if (*c == '"' || *c == '\\')
    {
      line.Append('\\');
      line.Append(*c);
    }
    else if (byte < 0x20 || byte == 0x7F)
      line.AppendFormatted(-1, "\\%03o", byte);
    else
      line.Append(*c);
  }
  line.Append('"');
}
} // namespace

void IPluginBase::AppendPresetValue(TextBuffer& line, int paramIdx) const
{
  const IParam& param = *GetParam(paramIdx);
  const double value = param.Value();
  // Each literal takes its form from the parameter type: a bool prints true from 0.5 up, an int or
  // enum value 3 prints 3, and other types print six decimals, so 1 becomes 1.000000.
  switch (param.Type())
  {
  case kTypeBool:
    line.Append(value >= 0.5 ? "true" : "false");
    break;
  case kTypeInt:
  case kTypeEnum:
    line.AppendFormatted(-1, "%d", static_cast<int>(value));
    break;
  default:
    line.AppendFormatted(-1, "%.6f", value);
    break;
  }
}

bool IPluginBase::AppendToFile(const char* path, const TextBuffer& text) const
{
  if (!path || !*path) return false;
  std::FILE* file = std::fopen(path, "a");
  if (!file) return false;
  const size_t size = static_cast<size_t>(text.GetLength());
  bool ok = std::fwrite(text.Get(), 1, size, file) == size;
  // fclose writes out what is still buffered, so its result counts too. It stands before the && so
  // that the file is closed even after a short write.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

void IPluginBase::DumpMakePresetSrc(const char* path) const
{
  TextBuffer line("MakePreset(");
  AppendQuoted(line, CurrentPresetName());
  for (int i = 0; i < NParams(); ++i)
  {
    line.Append(", ");
    AppendPresetValue(line, i);
  }
  line.Append(");\n");
  AppendToFile(path, line);
}

void IPluginBase::DumpMakePresetFromNamedParamsSrc(const char* path,
                                                   const char* const* paramEnumNames) const
{
  if (!paramEnumNames) return;
  TextBuffer line("  MakePresetFromNamedParams(");
  AppendQuoted(line, CurrentPresetName());
  // The count precedes the name and value pairs. paramEnumNames must hold at least that many
  // entries, though single ones may be null.
  line.AppendFormatted(-1, ", %d", NParams());
  for (int i = 0; i < NParams(); ++i)
  {
    line.Append(",\n    ");
    line.Append(paramEnumNames[i] ? paramEnumNames[i] : "");
    line.Append(", ");
    AppendPresetValue(line, i);
  }
  line.Append(");\n");
  AppendToFile(path, line);
}

void IPluginBase::DumpPresetBlob(const char* path) const
{
  const IPreset* preset = CurrentPreset();
  const int size = preset ? preset->mChunk.Size() : 0;
  if (size > kMaxBlobChunkSize) return;
  TextBuffer line("MakePresetFromBlob(");
  AppendQuoted(line, CurrentPresetName());
  line.Append(", \"");
  if (preset) Base64Encode(preset->mChunk.GetData(), size, line);
  // The number is the size of the raw chunk, not of its Base64 text: 3 bytes print as 4
  // characters, followed by 3.
  line.AppendFormatted(-1, "\", %d);\n", size);
  AppendToFile(path, line);
}
