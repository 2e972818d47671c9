#pragma once

#include "Module.h"

#include <nlohmann/json.hpp>

#include <string>

namespace moduleinfo
{
// The module information of a loaded VST 3 module, in the layout hosts read from
// Contents/Resources/moduleinfo.json to list its classes without loading it: everything
// comes from the module's factory except the module's name and version, which the bundle
// carries.
nlohmann::ordered_json Describe(const vst3host::Module& module, const std::string& name,
                                const std::string& version);
// A class ID as the file writes it: the 16 bytes in order, as 32 upper-case hex digits.
std::string CidText(const Steinberg::TUID cid);
} // namespace moduleinfo
