/*
 * Checks the plug-in factory and the module's entry counting: how the one class is described, how
 * instances are created and counted, and which requests are refused. GetPluginFactory hands out a
 * counted reference to a shared object, so the tests release each one they take. The last test
 * builds a factory of its own in order to register a class whose creation throws.
 */
#include "BrackleInstance.h"
#include "CPluginFactory.h"
#include "ModuleEntry.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using namespace Steinberg;
using namespace vst3test;

namespace
{
// The class ID that hosts use to find the plug-in again, so it must not change. It contains a zero
// byte and no terminator, so it is compared with memcmp over 16 bytes. The casts to FIDString only
// satisfy the signature of createInstance.
constexpr uint8_t kClassID[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                  0x4F, 0x6D, 0x62, 0x72, 0x42, 0x72, 0x6B, 0x6C};
} // namespace

TEST(Factory, DescribesTheOneClassExactly)
{
  IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);

  PFactoryInfo info{};
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "ombrel");
  EXPECT_STREQ(info.url, "");
  EXPECT_STREQ(info.email, "");
  // 16 is PFactoryInfo::kUnicode.
  EXPECT_EQ(info.flags, 16);
  ASSERT_EQ(factory->countClasses(), 1);

  FUnknownPtr<IPluginFactory2> factory2(factory);
  ASSERT_TRUE(factory2);
  PClassInfo2 classInfo{};
  ASSERT_EQ(factory2->getClassInfo2(0, &classInfo), kResultOk);
  EXPECT_EQ(std::memcmp(classInfo.cid, kClassID, 16), 0);
  // This is PClassInfo::kManyInstances, and the class flag 2 below is kSimpleModeSupported without
  // kDistributable.
  EXPECT_EQ(classInfo.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(classInfo.category, "Audio Module Class");
  EXPECT_STREQ(classInfo.name, "BRACKLE");
  EXPECT_EQ(classInfo.classFlags, 2u);
  EXPECT_STREQ(classInfo.subCategories, "Fx");
  EXPECT_STREQ(classInfo.vendor, "");
  EXPECT_STREQ(classInfo.version, "1.0.0");
  EXPECT_STREQ(classInfo.sdkVersion, "VST 3.8.1");
  EXPECT_NE(factory2->getClassInfo2(1, &classInfo), kResultOk);

  FUnknownPtr<IPluginFactory3> factory3(factory);
  ASSERT_TRUE(factory3);
  PClassInfoW wide{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(std::u16string(wide.name), u"BRACKLE");
  EXPECT_EQ(std::memcmp(wide.cid, kClassID, 16), 0);
  factory->release();
}

TEST(Factory, IsSharedAndCounted)
{
  IPluginFactory* first = GetPluginFactory();
  IPluginFactory* second = GetPluginFactory();
  EXPECT_EQ(first, second);
  // One reference from creation and one per later call: two releases leave the factory.
  EXPECT_EQ(second->addRef(), 3u);
  EXPECT_EQ(second->release(), 2u);
  second->release();
  first->release();
}

TEST(Factory, CreatesIndependentInstancesThatAnswerEveryInterface)
{
  IPluginFactory* factory = GetPluginFactory();
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(
      factory->createInstance(reinterpret_cast<FIDString>(kClassID), Vst::IAudioProcessor::iid, &a),
      kResultOk);
  ASSERT_EQ(
      factory->createInstance(reinterpret_cast<FIDString>(kClassID), Vst::IAudioProcessor::iid, &b),
      kResultOk);
  auto* processorA = static_cast<Vst::IAudioProcessor*>(a);
  auto* processorB = static_cast<Vst::IAudioProcessor*>(b);
  EXPECT_NE(processorA, processorB);

  // Both halves of the plug-in, component and controller, are answered by the same object, so a
  // host can get from one to the other by queryInterface alone.
  const FUID* iids[] = {&FUnknown::iid,
                        &Steinberg::IPluginBase::iid,
                        &Vst::IComponent::iid,
                        &Vst::IAudioProcessor::iid,
                        &Vst::IProcessContextRequirements::iid,
                        &Vst::IEditController::iid,
                        &Vst::IEditController2::iid,
                        &Vst::IUnitInfo::iid,
                        &Vst::IConnectionPoint::iid,
                        &Vst::IMidiMapping::iid,
                        &Vst::ChannelContext::IInfoListener::iid};
  for (const FUID* iid : iids)
  {
    void* obj = nullptr;
    EXPECT_EQ(processorA->queryInterface(iid->toTUID(), &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // Each successful query adds a reference. Without this release the counts below would be 11
    // too high, one for each entry.
    static_cast<FUnknown*>(obj)->release();
  }
  // The creation reference is the only one left on each.
  EXPECT_EQ(processorA->addRef(), 2u);
  EXPECT_EQ(processorA->release(), 1u);
  // A count of 0 means the last reference is gone. Neither instance was initialised, so no
  // terminate comes before it.
  EXPECT_EQ(processorA->release(), 0u);
  EXPECT_EQ(processorB->release(), 0u);
  factory->release();
}

TEST(Factory, RefusesUnknownClassesAndInterfaces)
{
  IPluginFactory* factory = GetPluginFactory();
  // Starts as a non-null dummy, so the check below proves that the refused call wrote null and did
  // not merely leave the pointer alone.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(
      factory->createInstance(reinterpret_cast<FIDString>(kClassID), IPluginFactory::iid, &obj),
      kNoInterface);
  EXPECT_EQ(obj, nullptr);
  uint8_t otherID[16] = {};
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(
      factory->createInstance(reinterpret_cast<FIDString>(otherID), Vst::IComponent::iid, &obj),
      kNoInterface);
  EXPECT_EQ(obj, nullptr);
  factory->release();
}

TEST(ModuleEntry, CountsEntriesAndExits)
{
  int handle = 0;
  EXPECT_TRUE(ModuleEntry(&handle));
  // A nested entry, here with a null handle, must not replace the handle of the first. The handle
  // therefore survives the first exit and is cleared by the second, which brings the count to
  // zero. One more exit has no entry to match and returns false.
  EXPECT_TRUE(ModuleEntry(nullptr));
  EXPECT_EQ(GetModuleHandle(), &handle);
  EXPECT_TRUE(ModuleExit());
  EXPECT_EQ(GetModuleHandle(), &handle);
  EXPECT_TRUE(ModuleExit());
  EXPECT_EQ(GetModuleHandle(), nullptr);
  EXPECT_FALSE(ModuleExit());
}

TEST(Factory, AConstructorThatThrowsGivesANullInstance)
{
  // A separate factory keeps the throwing class out of the shared one, which has to report exactly
  // one class.
  CPluginFactory* factory =
      new CPluginFactory(PFactoryInfo("ombrel", "", "", PFactoryInfo::kUnicode));
  TUID cid{};
  std::memcpy(cid, kClassID, sizeof(TUID));
  const PClassInfo2 info(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Thrower", 0, "Fx",
                         "", "1.0.0", "VST 3.8.1");
  // Throws where it should return an instance, as a failed allocation would. createInstance has to
  // catch it, since an exception must not cross into the host, and answer with an error and a null
  // pointer.
  ASSERT_TRUE(factory->registerClass(info, [](void*) -> FUnknown* { throw std::bad_alloc(); }));
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(
      factory->createInstance(reinterpret_cast<FIDString>(kClassID), Vst::IComponent::iid, &obj),
      kResultOk);
  EXPECT_EQ(obj, nullptr);
  factory->release();
}
