/*
 * Declares a reference-counted store of named values that share one map, so an ID has one value of
 * one type at a time. The set and get calls work on that map, while addRef and release steer the
 * lifetime. An object must be created with new, because the last release deletes it.
 */
#pragma once

#include "RefCounted.h"

#include "pluginterfaces/vst/ivstattributes.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace vst3host
{
// The host's IAttributeList: named integers, floats, strings and binary blocks.
class AttributeList : public Steinberg::Vst::IAttributeList
{
public:
  using AttrID = Steinberg::Vst::IAttributeList::AttrID;
  virtual ~AttributeList() = default;

  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* text) override;
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* text,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data,
                                          Steinberg::uint32 sizeInBytes) override;
  // Hands out the list's own storage, not a copy: the caller must not free it and needs a
  // reference to the list while reading.
  Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data,
                                          Steinberg::uint32& sizeInBytes) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Vst::IAttributeList>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override;

private:
  using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<char>>;
  // The keys are strings, so IDs match by text and not by pointer, and the caller's ID need not
  // outlive the call.
  std::map<std::string, Value> mValues;
  RefCount mRefs;
};
} // namespace vst3host
