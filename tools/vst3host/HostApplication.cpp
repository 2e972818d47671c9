/*
 * Gives plug-ins the host's name and creates the two object kinds they may ask for, refusing other
 * class IDs with kNoInterface.
 */
#include "HostApplication.h"

#include "Message.h"
#include "Strings.h"

using namespace Steinberg;

namespace vst3host
{
tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
  ToUtf16(mName, name, 128);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID wanted, void** obj)
{
  *obj = nullptr;
  FUnknown* made = nullptr;
  if (FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid))
    made = new Message;
  else if (FUnknownPrivate::iidEqual(cid, Vst::IAttributeList::iid))
    made = new AttributeList;
  else
    return kNoInterface;
  const tresult result = made->queryInterface(wanted, obj);
  // Drops the creating reference; after a successful query the caller's own keeps the object
  // alive.
  made->release();
  return result;
}
} // namespace vst3host
