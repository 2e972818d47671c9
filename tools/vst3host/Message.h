/*
 * Holds a reference-counted message: a text ID plus one attribute list, created with the message
 * and handed to each getAttributes caller.
 */
#pragma once

#include "AttributeList.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include <string>

namespace vst3host
{
// The host's IMessage, created for a plug-in through IHostApplication::createInstance.
class Message : public Steinberg::Vst::IMessage
{
public:
  Message();
  virtual ~Message();

  // The pointer is valid only until the next setMessageID or the message's deletion.
  const char* PLUGIN_API getMessageID() override { return mId.c_str(); }
  void PLUGIN_API setMessageID(const char* id) override { mId = id ? id : ""; }
  // Lent without an added reference, so the caller must not release it.
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return mAttributes; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Vst::IMessage>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override;

private:
  std::string mId;
  AttributeList* mAttributes;
  RefCount mRefs;
};
} // namespace vst3host
