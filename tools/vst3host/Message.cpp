/*
 * Ties a message's lifetime to its reference count, and its attribute list's to the message.
 */
#include "Message.h"

namespace vst3host
{
Message::Message() : mAttributes(new AttributeList) {}

Message::~Message()
{
  mAttributes->release();
}

Steinberg::uint32 PLUGIN_API Message::release()
{
  const Steinberg::uint32 left = mRefs.Release();
  if (left == 0) delete this;
  return left;
}
} // namespace vst3host
