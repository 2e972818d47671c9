// Module entry, factory and class information, instance creation.
#include "HostRig.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <dlfcn.h>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
using FactoryFunc = IPluginFactory* (*)();
using EntryFunc = bool (*)(void*);
using ExitFunc = bool (*)();

// Reads the current count without changing it: release returns what is left, so an object with 3
// references goes to 4 and back, and 3 is returned.
uint32 References(FUnknown* object)
{
  object->addRef();
  return object->release();
}

TEST(Factory, BrackleGetPluginFactoryReturnsTheSameFactoryWithOneMoreReference)
{
  REQUIRE_BRACKLE();
  const auto get = reinterpret_cast<FactoryFunc>(dlsym(TheModule().Handle(), "GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  // Read before the entry point is called, since that call adds the reference being measured.
  const uint32 before = References(TheModule().Factory());
  IPluginFactory* again = get();
  EXPECT_EQ(again, TheModule().Factory());
  EXPECT_EQ(References(again), before + 1);
  // Gives back the reference from get(), so the shared factory leaves this test with the count it
  // had before.
  again->release();
}

TEST(Factory, BrackleModuleEntryAndExitNest)
{
  REQUIRE_BRACKLE();
  const auto entry = reinterpret_cast<EntryFunc>(dlsym(TheModule().Handle(), "ModuleEntry"));
  const auto exit = reinterpret_cast<ExitFunc>(dlsym(TheModule().Handle(), "ModuleExit"));
  ASSERT_TRUE(entry && exit);
  // The two calls have to stay paired, because the module is shared with the other tests and an
  // exit too many would close it under them.
  EXPECT_TRUE(entry(TheModule().Handle()));
  EXPECT_TRUE(exit());
  // The module stays usable: the first entry is still open.
  EXPECT_TRUE(NewInstance());
}

TEST(Factory, OffersAnAudioEffectClass)
{
  const auto classes = TheModule().Classes();
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(TheClass().category, kVstAudioEffectClass);
  EXPECT_FALSE(TheClass().name.empty());
}

TEST(Factory, BrackleFactoryAndClassInformation)
{
  REQUIRE_BRACKLE();
  const PFactoryInfo info = TheModule().FactoryInfo();
  EXPECT_STREQ(info.vendor, "ombrel");
  EXPECT_STREQ(info.url, "");
  EXPECT_STREQ(info.email, "");
  EXPECT_EQ(info.flags, 16);

  const auto classes = TheModule().Classes();
  ASSERT_EQ(classes.size(), 1u);
  const vst3host::ClassInfo& c = classes[0];
  const uint8 expectedId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                0x4F, 0x6D, 0x62, 0x72, 0x42, 0x72, 0x6B, 0x6C};
  // Compared as raw bytes because the ID contains a zero: a string comparison would stop after the
  // first four. Hosts find a plug-in again by this ID, so a changed byte makes it a different
  // plug-in to them.
  EXPECT_EQ(std::memcmp(c.cid, expectedId, 16), 0);
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_EQ(c.category, "Audio Module Class");
  EXPECT_EQ(c.name, "BRACKLE");
  EXPECT_EQ(c.classFlags, 2u);
  EXPECT_EQ(c.subCategories, "Fx");
  EXPECT_EQ(c.vendor, "");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.sdkVersion, "VST 3.8.1");

  // The plain and the second-generation records agree with the unicode one.
  PClassInfo plain;
  ASSERT_EQ(TheModule().Factory()->getClassInfo(0, &plain), kResultOk);
  EXPECT_STREQ(plain.name, "BRACKLE");
  // There is exactly one class, so index 1 is the first one out of range.
  EXPECT_EQ(TheModule().Factory()->getClassInfo(1, &plain), kInvalidArgument);
}

TEST(Factory, UnknownInterfaceOrClassGivesNullAndNoInterface)
{
  // Starts non-null, so a null afterwards shows that the failed call cleared it.
  void* object = reinterpret_cast<void*>(1);
  const TUID unknownInterface = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(TheModule().Factory()->createInstance(TheClass().cid, unknownInterface, &object),
            kNoInterface);
  // Clearing the pointer is demanded of BRACKLE alone; for other plug-ins the result code is
  // enough.
  if (IsBrackle())
  {
    EXPECT_EQ(object, nullptr);
  }
  object = reinterpret_cast<void*>(1);
  // The made-up ID now serves as the class ID, with a valid interface. Any failure code is
  // accepted.
  EXPECT_NE(TheModule().Factory()->createInstance(unknownInterface, IComponent::iid, &object),
            kResultOk);
  if (IsBrackle())
  {
    EXPECT_EQ(object, nullptr);
  }
}

TEST(Factory, InstancesAreIndependentAndStartWithOneReference)
{
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(TheModule().Factory()->createInstance(TheClass().cid, IComponent::iid, &a), kResultOk);
  ASSERT_EQ(TheModule().Factory()->createInstance(TheClass().cid, IComponent::iid, &b), kResultOk);
  ASSERT_NE(a, b);
  auto* first = static_cast<IComponent*>(a);
  auto* second = static_cast<IComponent*>(b);
  // addRef returning 2 shows that the new instance started with one reference. The second instance
  // must still hold its own after the first has dropped to zero.
  EXPECT_EQ(first->addRef(), 2u);
  EXPECT_EQ(first->release(), 1u);
  EXPECT_EQ(first->release(), 0u);
  EXPECT_EQ(second->release(), 0u);
}

TEST(Factory, BrackleInstanceAnswersEveryInterface)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  // Component and controller are one object here, so the processor and component interfaces can be
  // reached through Controller() below.
  EXPECT_TRUE(plug->SingleObject());
  const FUID* interfaces[] = {&FUnknown::iid,        &IPluginBase::iid,
                              &IComponent::iid,      &IAudioProcessor::iid,
                              &IEditController::iid, &IEditController2::iid,
                              &IUnitInfo::iid,       &IConnectionPoint::iid,
                              &IMidiMapping::iid,    &IProcessContextRequirements::iid};
  for (const FUID* iid : interfaces)
  {
    void* object = nullptr;
    EXPECT_EQ(plug->Controller()->queryInterface(iid->toTUID(), &object), kResultOk);
    ASSERT_NE(object, nullptr);
    // A successful queryInterface adds a reference for the caller, which has to be released or the
    // instance would outlive the test.
    static_cast<FUnknown*>(object)->release();
  }
}
} // namespace
