/*
 * Keeps a list of plug-in classes, describes them to the host by index and builds instances by
 * class ID. Classes have to be registered before the host can find them; createInstance later
 * hands an entry's stored context back to its creation function. The factory lives by its
 * reference count and clears the global pointer when the factory it names is destroyed.
 */
#include "CPluginFactory.h"

#include <cstring>
#include <new>

using namespace Steinberg;

CPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // Destroying a factory other than the one the global points to leaves the global alone.
  if (gPluginFactory == this) gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunc createFunc, void* context)
{
  if (!createFunc) return false;
  try
  {
    ClassEntry entry;
    entry.info2 = info;
    // The UTF-16 record is converted once here, so getClassInfoUnicode only has to copy it.
    entry.infoW.fromAscii(info);
    entry.createFunc = createFunc;
    entry.context = context;
    mClasses.push_back(entry);
    return true;
  }
  catch (...)
  {
    return false;
  }
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID queriedIid, void** obj)
{
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queriedIid, IPluginFactory3::iid) ||
      FUnknownPrivate::iidEqual(queriedIid, IPluginFactory2::iid) ||
      FUnknownPrivate::iidEqual(queriedIid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(queriedIid, FUnknown::iid))
  {
    // IPluginFactory3 extends the other three interfaces in a single line of inheritance, so one
    // pointer serves all four IDs.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  return ++mRefCount;
}

uint32 PLUGIN_API CPluginFactory::release()
{
  // Kept in a local because mRefCount no longer exists after the delete.
  const uint32 count = --mRefCount;
  if (count == 0) delete this;
  return count;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info) return kInvalidArgument;
  std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return static_cast<int32>(mClasses.size());
}

// Null for an index out of range. The pointer holds only until the next registerClass, which may
// move the vector's storage.
const CPluginFactory::ClassEntry* CPluginFactory::Entry(int32 index) const
{
  if (index < 0 || index >= static_cast<int32>(mClasses.size())) return nullptr;
  return &mClasses[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassEntry* entry = Entry(index);
  if (!info) return kInvalidArgument;
  if (!entry) return kInvalidArgument;
  *info = PClassInfo{};
  // PClassInfo lacks the additional fields of PClassInfo2, so the shared ones are copied one by
  // one.
  std::memcpy(info->cid, entry->info2.cid, sizeof(TUID));
  info->cardinality = entry->info2.cardinality;
  std::memcpy(info->category, entry->info2.category, PClassInfo::kCategorySize);
  std::memcpy(info->name, entry->info2.name, PClassInfo::kNameSize);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassEntry* entry = Entry(index);
  if (!info || !entry) return kInvalidArgument;
  std::memcpy(info, &entry->info2, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassEntry* entry = Entry(index);
  if (!info || !entry) return kInvalidArgument;
  std::memcpy(info, &entry->infoW, sizeof(PClassInfoW));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj)
{
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !interfaceId) return kInvalidArgument;
  for (const ClassEntry& entry : mClasses)
  {
    // Class IDs are raw bytes that may contain zeros, hence memcmp rather than a string compare.
    // If an ID is registered twice, the first entry wins.
    if (std::memcmp(entry.info2.cid, cid, sizeof(TUID)) != 0) continue;
    FUnknown* instance = nullptr;
    try
    {
      instance = entry.createFunc(entry.context);
    }
    catch (...)
    {
      return kOutOfMemory;
    }
    if (!instance) return kOutOfMemory;
    TUID requested;
    std::memcpy(requested, interfaceId, sizeof(TUID));
    // For an instance that starts with one reference, success raises the count to 2 and the
    // release below returns it to 1, which belongs to the host.
    const tresult result = instance->queryInterface(requested, obj);
    // Gives up the creation reference: without the interface the instance destroys itself.
    instance->release();
    if (result != kResultOk) *obj = nullptr;
    return result == kResultOk ? kResultOk : kNoInterface;
  }
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown*)
{
  return kNotImplemented;
}
