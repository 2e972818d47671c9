// brackle-moduleinfo: writes a VST 3 bundle's Contents/Resources/moduleinfo.json from what
// the built module reports through its factory, so the file cannot disagree with it.
//   brackle-moduleinfo --version 1.0.0 BUNDLE.vst3
#include "Module.h"
#include "ModuleInfoJson.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
int Fail(const std::string& message)
{
  std::fprintf(stderr, "brackle-moduleinfo: %s\n", message.c_str());
  return 1;
}

std::string BundleName(std::string bundle)
{
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  std::string name = bundle.substr(bundle.find_last_of('/') + 1);
  if (const size_t dot = name.rfind(".vst3"); dot != std::string::npos) name.resize(dot);
  return name;
}
} // namespace

int main(int argc, char** argv)
{
  std::string version, bundle;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc)
      version = argv[++i];
    else if (argv[i][0] != '-' && bundle.empty())
      bundle = argv[i];
    else
      return Fail(std::string("unexpected argument ") + argv[i] +
                  "\nusage: brackle-moduleinfo --version X.Y.Z BUNDLE.vst3");
  }
  if (version.empty() || bundle.empty())
    return Fail("usage: brackle-moduleinfo --version X.Y.Z BUNDLE.vst3");

  std::string error;
  const std::unique_ptr<vst3host::Module> module = vst3host::Module::Load(bundle, error);
  if (!module) return Fail(error);
  const std::string text =
      moduleinfo::Describe(*module, BundleName(bundle), version).dump(2) + "\n";

  // Written beside and renamed into place: a host never reads half a file.
  const std::string path = bundle + "/Contents/Resources/moduleinfo.json";
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return Fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return Fail("cannot write " + path);
  return 0;
}
