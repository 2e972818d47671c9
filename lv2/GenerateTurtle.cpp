// brackle-lv2-ttl [--ui] DIR: writes the LV2 bundle's manifest, plug-in description and presets
// into DIR, from an instance of the plug-in on the LV2 binding (no host involved); with --ui
// they declare the editor's UI module too.
#include "IPlugLV2.h"
#include "LV2Description.h"
#include "LV2PluginInfo.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
bool WriteFile(const std::string& path, const std::string& text)
{
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
  // The texts must not depend on the locale; taking the user's one proves it in the tests.
  std::setlocale(LC_ALL, "");
  const bool withUI = argc == 3 && std::string(argv[1]) == "--ui";
  if (argc != 2 && !withUI)
  {
    std::fputs("usage: brackle-lv2-ttl [--ui] DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  std::unique_ptr<IPlugLV2> plug(MakeLV2Plug(InstanceInfo{}));
  const LV2PluginInfo& info = kLV2PluginInfo;
  const std::string manifest = ManifestTurtle(*plug, info, withUI);
  const std::string description = PluginTurtle(*plug, info, withUI);
  const std::string presets = PresetsTurtle(*plug, info);
  if (!WriteFile(dir + "/manifest.ttl", manifest) ||
      !WriteFile(dir + "/" + info.description, description) ||
      !WriteFile(dir + "/" + info.presets, presets))
  {
    std::fprintf(stderr, "brackle-lv2-ttl: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
