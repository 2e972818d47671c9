/*
 * Loads a plug-in's shared object, runs its entry function and obtains its factory, then reads
 * class descriptions from that factory. Load records each completed step in the module's members,
 * so an early return can leave the clean-up to the destructor, which undoes just those steps.
 * LibraryPathOf settles which file to open, and FindClass searches the list that Classes builds
 * afresh for each call.
 */
#include "Module.h"

#include "Strings.h"

#include "pluginterfaces/base/funknown.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

using namespace Steinberg;

namespace vst3host
{
namespace
{
using EntryFunc = bool (*)(void*);
using ExitFunc = bool (*)();
using FactoryFunc = IPluginFactory* (*)();

template <typename F> F Symbol(void* handle, const char* name)
{
  return reinterpret_cast<F>(dlsym(handle, name));
}

bool IsDirectory(const std::string& path)
{
  struct stat st
  {
  };
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Trimmed(std::string path)
{
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The array may be filled to its end without a terminator, so the length is capped at `size`.
std::string Text(const char8* text, size_t size)
{
  return std::string(text, strnlen(text, size));
}
} // namespace

// For a folder "/p/Foo.vst3/" the slash is trimmed, the stem becomes "Foo" and the result is
// "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". A path that is not a directory, existing or not,
// comes back with only its trailing slashes removed.
std::string Module::LibraryPathOf(const std::string& path)
{
  const std::string bundle = Trimmed(path);
  if (!IsDirectory(bundle)) return bundle;
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is taken.
  std::string stem = bundle.substr(bundle.find_last_of('/') + 1);
  if (const size_t dot = stem.rfind(".vst3"); dot != std::string::npos) stem.resize(dot);
  return bundle + "/Contents/x86_64-linux/" + stem + ".so";
}

std::unique_ptr<Module> Module::Load(const std::string& path, std::string& error)
{
  std::unique_ptr<Module> module(new Module);
  module->mLibraryPath = LibraryPathOf(path);
  struct stat st
  {
  };
  if (stat(module->mLibraryPath.c_str(), &st) != 0)
  {
    error = "no plug-in module at " + module->mLibraryPath;
    return nullptr;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // plug-in's symbols from resolving references in libraries loaded later.
  module->mHandle = dlopen(module->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->mHandle)
  {
    const char* why = dlerror();
    error = "cannot load " + module->mLibraryPath + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  const auto entry = Symbol<EntryFunc>(module->mHandle, "ModuleEntry");
  const auto getFactory = Symbol<FactoryFunc>(module->mHandle, "GetPluginFactory");
  if (!entry || !getFactory || !Symbol<ExitFunc>(module->mHandle, "ModuleExit"))
  {
    error = module->mLibraryPath + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
    return nullptr;
  }
  if (!entry(module->mHandle))
  {
    error = "ModuleEntry of " + module->mLibraryPath + " failed";
    return nullptr;
  }
  // Set only after success, so that ModuleExit is not called for a ModuleEntry that failed.
  module->mEntered = true;
  module->mFactory = getFactory();
  if (!module->mFactory)
  {
    error = "GetPluginFactory of " + module->mLibraryPath + " returned no factory";
    return nullptr;
  }
  return module;
}

Module::~Module()
{
  // The factory's code lives in the library, so it must be released before ModuleExit and dlclose.
  if (mFactory) mFactory->release();
  if (mEntered)
    if (const auto exit = Symbol<ExitFunc>(mHandle, "ModuleExit")) exit();
  if (mHandle) dlclose(mHandle);
}

PFactoryInfo Module::FactoryInfo() const
{
  PFactoryInfo info;
  mFactory->getFactoryInfo(&info);
  return info;
}

std::vector<ClassInfo> Module::Classes() const
{
  std::vector<ClassInfo> classes;
  FUnknownPtr<IPluginFactory2> factory2(mFactory);
  FUnknownPtr<IPluginFactory3> factory3(mFactory);
  const int32 count = mFactory->countClasses();
  for (int32 i = 0; i < count; ++i)
  {
    ClassInfo out;
    PClassInfoW infoW;
    PClassInfo2 info2;
    PClassInfo info;
    // The richest description that answers is used, tried per class. With plain PClassInfo the
    // sub-categories, vendor and versions stay empty and classFlags 0.
    if (factory3 && factory3->getClassInfoUnicode(i, &infoW) == kResultOk)
    {
      std::memcpy(out.cid, infoW.cid, sizeof(TUID));
      out.category = Text(infoW.category, sizeof infoW.category);
      out.name = ToUtf8(infoW.name, PClassInfo::kNameSize);
      out.subCategories = Text(infoW.subCategories, sizeof infoW.subCategories);
      out.vendor = ToUtf8(infoW.vendor, PClassInfo2::kVendorSize);
      out.version = ToUtf8(infoW.version, PClassInfo2::kVersionSize);
      out.sdkVersion = ToUtf8(infoW.sdkVersion, PClassInfo2::kVersionSize);
      out.cardinality = infoW.cardinality;
      out.classFlags = infoW.classFlags;
    }
    else if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk)
    {
      std::memcpy(out.cid, info2.cid, sizeof(TUID));
      out.category = Text(info2.category, sizeof info2.category);
      out.name = Text(info2.name, sizeof info2.name);
      out.subCategories = Text(info2.subCategories, sizeof info2.subCategories);
      out.vendor = Text(info2.vendor, sizeof info2.vendor);
      out.version = Text(info2.version, sizeof info2.version);
      out.sdkVersion = Text(info2.sdkVersion, sizeof info2.sdkVersion);
      out.cardinality = info2.cardinality;
      out.classFlags = info2.classFlags;
    }
    else if (mFactory->getClassInfo(i, &info) == kResultOk)
    {
      std::memcpy(out.cid, info.cid, sizeof(TUID));
      out.category = Text(info.category, sizeof info.category);
      out.name = Text(info.name, sizeof info.name);
      out.cardinality = info.cardinality;
    }
    else
      continue;
    // A class that no call describes is skipped, so positions here can differ from factory
    // indices.
    classes.push_back(out);
  }
  return classes;
}

// The category must match exactly, the name regardless of case; `out` is untouched when nothing
// matches.
bool Module::FindClass(ClassInfo& out, const std::string& name, const std::string& category) const
{
  for (const ClassInfo& info : Classes())
    if (info.category == category && (name.empty() || EqualsIgnoringCase(info.name, name)))
    {
      out = info;
      return true;
    }
  return false;
}
} // namespace vst3host
