/*
 * Creates one live plug-in for a test and tears it down again: the constructor takes class 0 from
 * the module's factory, creates it as a component and initialises it, and the destructor
 * terminates it before it releases the component and then the factory.
 */
#pragma once

#include "Brackle.h"
#include "PluginEntry.h"
#include "TestPlugs.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <gtest/gtest.h>

namespace vst3test
{
// One Brackle made through the module's factory, the way a host makes it, initialised with
// a host application of the given name.
class BrackleInstance
{
public:
  explicit BrackleInstance(std::u16string hostName = u"Test Host") : host(std::move(hostName))
  {
    factory = GetPluginFactory();
    Steinberg::PClassInfo info{};
    factory->getClassInfo(0, &info);
    void* obj = nullptr;
    factory->createInstance(info.cid, Steinberg::Vst::IComponent::iid, &obj);
    component = static_cast<Steinberg::Vst::IComponent*>(obj);
    plug = dynamic_cast<Brackle*>(component);
    // A failed creation leaves initialized at kResultFalse, so the buses are activated only after
    // an initialise that succeeded.
    if (component) initialized = component->initialize(&host);
    if (initialized == Steinberg::kResultOk) ActivateDefaultBuses(component);
  }
  ~BrackleInstance()
  {
    if (component)
    {
      component->terminate();
      component->release();
    }
    factory->release();
  }
  BrackleInstance(const BrackleInstance&) = delete;
  BrackleInstance& operator=(const BrackleInstance&) = delete;

  // Passed to initialize by address, so it is a member: it outlives the terminate call in the
  // destructor.
  TestHostApplication host;
  Steinberg::IPluginFactory* factory = nullptr;
  Steinberg::Vst::IComponent* component = nullptr;
  Brackle* plug = nullptr;
  Steinberg::tresult initialized = Steinberg::kResultFalse;
};
} // namespace vst3test
