/*
 * Turns the factory data of a loaded module into an ordered JSON object, whose keys keep the order
 * in which they are inserted here. Describe fills the factory part from fixed-size text fields,
 * then adds one entry per class with its ID as hex text and its subcategory string split into a
 * list.
 */
#include "ModuleInfoJson.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <cstdint>

using Steinberg::PFactoryInfo;

namespace moduleinfo
{
namespace
{
nlohmann::ordered_json SubCategories(const std::string& text)
{
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (size_t start = 0; start < text.size();)
  {
    size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped: "Fx||Delay" gives "Fx" and "Delay", and an empty text gives an
    // empty list.
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

std::string Field(const char* text, size_t size)
{
  size_t n = 0;
  // The size bounds the scan because a completely filled field may have no terminator.
  while (n < size && text[n] != '\0')
    ++n;
  return std::string(text, n);
}
} // namespace

std::string CidText(const Steinberg::TUID cid)
{
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i)
  {
    // Made unsigned before the shift, since a negative char would give a negative index; 0xA5
    // becomes "A5".
    const auto byte = static_cast<uint8_t>(cid[i]);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

nlohmann::ordered_json Describe(const vst3host::Module& module, const std::string& name,
                                const std::string& version)
{
  const PFactoryInfo factory = module.FactoryInfo();
  nlohmann::ordered_json info;
  info["Name"] = name;
  info["Version"] = version;
  auto& factoryInfo = info["Factory Info"];
  factoryInfo["Vendor"] = Field(factory.vendor, sizeof factory.vendor);
  factoryInfo["URL"] = Field(factory.url, sizeof factory.url);
  factoryInfo["E-Mail"] = Field(factory.email, sizeof factory.email);
  factoryInfo["Flags"] = {
      {"Unicode", (factory.flags & PFactoryInfo::kUnicode) != 0},
      {"Classes Discardable", (factory.flags & PFactoryInfo::kClassesDiscardable) != 0},
      {"Component Non Discardable", (factory.flags & PFactoryInfo::kComponentNonDiscardable) != 0},
  };
  // ordered_json keeps its members in a vector, so a new key can move the others: factoryInfo must
  // not be used from here on, and no key may be added to info while classes is in use.
  auto& classes = info["Classes"] = nlohmann::ordered_json::array();
  for (const vst3host::ClassInfo& c : module.Classes())
  {
    nlohmann::ordered_json entry;
    entry["CID"] = CidText(c.cid);
    entry["Category"] = c.category;
    entry["Name"] = c.name;
    entry["Vendor"] = c.vendor;
    entry["Version"] = c.version;
    entry["SDKVersion"] = c.sdkVersion;
    entry["Sub Categories"] = SubCategories(c.subCategories);
    entry["Class Flags"] = c.classFlags;
    entry["Cardinality"] = c.cardinality;
    entry["Snapshots"] = nlohmann::ordered_json::array();
    classes.push_back(std::move(entry));
  }
  return info;
}
} // namespace moduleinfo
