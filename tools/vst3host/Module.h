#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>
#include <vector>

namespace vst3host
{
// One class the factory offers, in UTF-8.
struct ClassInfo
{
  Steinberg::TUID cid{};
  std::string category;
  std::string name;
  std::string subCategories;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  Steinberg::int32 cardinality = 0;
  Steinberg::uint32 classFlags = 0;
};

// A loaded VST 3 module, as a Linux host loads it: dlopen the shared object inside the
// bundle, ModuleEntry, GetPluginFactory; the destructor releases the factory, calls
// ModuleExit and dlcloses.
class Module
{
public:
  // `path` is a bundle folder (X.vst3, whose Contents/x86_64-linux/X.so is loaded) or a
  // shared object. Null with `error` set when loading fails at any step.
  static std::unique_ptr<Module> Load(const std::string& path, std::string& error);
  // The shared object inside a bundle folder, or `path` itself when it is a file.
  static std::string LibraryPathOf(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  const std::string& LibraryPath() const { return mLibraryPath; }
  void* Handle() const { return mHandle; }
  Steinberg::PFactoryInfo FactoryInfo() const;
  // Every class, through IPluginFactory2/3 where offered for the richer fields.
  std::vector<ClassInfo> Classes() const;
  // The first class of `category` (by default the audio effect category); when `name` is
  // not empty, the first of that category with that name. False when there is none.
  bool FindClass(ClassInfo& out, const std::string& name = "",
                 const std::string& category = "Audio Module Class") const;

private:
  Module() = default;
  void* mHandle = nullptr;
  bool mEntered = false;
  Steinberg::IPluginFactory* mFactory = nullptr;
  std::string mLibraryPath;
};
} // namespace vst3host
