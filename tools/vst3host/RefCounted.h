#pragma once

#include "pluginterfaces/base/funknown.h"

#include <atomic>

namespace vst3host
{
// Reference count shared by the host-side objects handed to a plug-in. Objects made on
// the stack start at 1 and are never released to zero by a well-behaved plug-in.
class RefCount
{
public:
  Steinberg::uint32 Add() { return ++mCount; }
  Steinberg::uint32 Release() { return --mCount; }

private:
  std::atomic<Steinberg::uint32> mCount{1};
};

// queryInterface for an object implementing exactly one interface besides FUnknown.
template <typename Interface>
Steinberg::tresult QueryOne(Interface* self, const Steinberg::TUID iid, void** obj)
{
  if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
      Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid))
  {
    self->addRef();
    *obj = self;
    return Steinberg::kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}
} // namespace vst3host
