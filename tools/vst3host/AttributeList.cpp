/*
 * Keeps all values in one map from ID text to a variant that remembers the stored type. A setter
 * replaces whatever the ID held, even a value of another type. A getter converts nothing: for a
 * null or unknown ID, or a value of another type, it returns kResultFalse and leaves its outputs
 * untouched.
 */
#include "AttributeList.h"

#include <cstring>

using namespace Steinberg;

namespace vst3host
{
tresult PLUGIN_API AttributeList::setInt(AttrID id, int64 value)
{
  if (!id) return kInvalidArgument;
  mValues[id] = value;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getInt(AttrID id, int64& value)
{
  const auto it = id ? mValues.find(id) : mValues.end();
  if (it == mValues.end() || !std::holds_alternative<int64>(it->second)) return kResultFalse;
  value = std::get<int64>(it->second);
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setFloat(AttrID id, double value)
{
  if (!id) return kInvalidArgument;
  mValues[id] = value;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getFloat(AttrID id, double& value)
{
  const auto it = id ? mValues.find(id) : mValues.end();
  if (it == mValues.end() || !std::holds_alternative<double>(it->second)) return kResultFalse;
  value = std::get<double>(it->second);
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setString(AttrID id, const Vst::TChar* text)
{
  if (!id || !text) return kInvalidArgument;
  std::u16string value;
  for (const Vst::TChar* p = text; *p; ++p)
    value += static_cast<char16_t>(*p);
  mValues[id] = std::move(value);
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getString(AttrID id, Vst::TChar* text, uint32 sizeInBytes)
{
  const auto it = id ? mValues.find(id) : mValues.end();
  if (it == mValues.end() || !std::holds_alternative<std::u16string>(it->second) || !text ||
      sizeInBytes < sizeof(Vst::TChar))
    return kResultFalse;
  const std::u16string& value = std::get<std::u16string>(it->second);
  // The size is in bytes and one character is kept for the terminator: 8 bytes hold 4 characters,
  // so "Hello" comes back as "Hel", still with kResultOk.
  const size_t capacity = sizeInBytes / sizeof(Vst::TChar) - 1;
  const size_t n = value.size() < capacity ? value.size() : capacity;
  for (size_t i = 0; i < n; ++i)
    text[i] = static_cast<Vst::TChar>(value[i]);
  text[n] = 0;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
  // A null pointer is accepted with size zero and stores an empty block.
  if (!id || (!data && sizeInBytes)) return kInvalidArgument;
  const char* bytes = static_cast<const char*>(data);
  mValues[id] = std::vector<char>(bytes, bytes + sizeInBytes);
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
  const auto it = id ? mValues.find(id) : mValues.end();
  if (it == mValues.end() || !std::holds_alternative<std::vector<char>>(it->second))
    return kResultFalse;
  const std::vector<char>& value = std::get<std::vector<char>>(it->second);
  // Points into the stored vector, so setting the same ID again or destroying the list invalidates
  // it.
  data = value.data();
  sizeInBytes = static_cast<uint32>(value.size());
  return kResultOk;
}

uint32 PLUGIN_API AttributeList::release()
{
  // The count is copied to a local because mRefs is gone after the delete.
  const uint32 left = mRefs.Release();
  if (left == 0) delete this;
  return left;
}
} // namespace vst3host
