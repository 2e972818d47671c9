#pragma once

#include "RefCounted.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <string>

namespace vst3host
{
// The host context given to initialize(): a name, and messages and attribute lists
// on request. Lives on the stack or as a member for as long as the plug-ins it serves.
class HostApplication : public Steinberg::Vst::IHostApplication
{
public:
  explicit HostApplication(std::string name) : mName(std::move(name)) {}
  virtual ~HostApplication() = default;

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID wanted,
                                               void** obj) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
  {
    return QueryOne<Steinberg::Vst::IHostApplication>(this, queried, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  Steinberg::uint32 PLUGIN_API release() override { return mRefs.Release(); }

private:
  std::string mName;
  RefCount mRefs;
};
} // namespace vst3host
