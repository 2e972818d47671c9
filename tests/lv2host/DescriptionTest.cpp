// What lilv reads from the bundle matches the parameter set the VST 3 edition is built
// from: one control port per parameter with its name, range, default, unit and step grid,
// plus the audio, enabled and atom ports, the features and the presets.
#include "Script.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/units/units.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <string>

namespace lv2test
{
namespace
{
// A null node or one that is not a URI gives an empty string, so a comparison with a real URI
// fails without a crash.
std::string AsURI(const LilvNode* node)
{
  return node && lilv_node_is_uri(node) ? lilv_node_as_uri(node) : "";
}

// The symbol node is needed only for the lookup. The port belongs to the plug-in and must not be
// freed by the caller.
const LilvPort* PortBySymbol(const char* symbol)
{
  const Node node(lilv_new_string(TheWorld(), symbol));
  return lilv_plugin_get_port_by_symbol(ThePlugin(), node.get());
}

// The single value of a port property, or null.
Node PortValue(const LilvPort* port, const char* predicate)
{
  const Node p = URI(predicate);
  return Node(lilv_port_get(ThePlugin(), port, p.get()));
}

// A missing property counts as a mismatch, just like a different value.
bool PortHas(const LilvPort* port, const char* predicate, const char* object)
{
  const Node value = PortValue(port, predicate);
  return AsURI(value.get()) == object;
}

// Walks the symbol table and compares each port with the parameter it is mapped to. The counts
// come first, because the loop alone would miss a parameter without a table entry or a surplus
// control port in the bundle.
TEST(Description, ControlPortsAreTheParameterSet)
{
  const LilvPlugin* plugin = ThePlugin();
  ASSERT_NE(plugin, nullptr);
  const Brackle plug{InstanceInfo{}};
  ASSERT_EQ(static_cast<int>(std::size(kControlSymbols)), plug.NParams());
  const std::vector<uint32_t> controls = PortsOfClass(LV2_CORE__InputPort, LV2_CORE__ControlPort);
  ASSERT_EQ(controls.size(), static_cast<size_t>(plug.NParams()) + 1) << "parameters + enabled";

  for (const PortSymbolOf& entry : kControlSymbols)
  {
    SCOPED_TRACE(entry.symbol);
    const IParam& param = *plug.GetParam(entry.param);
    const LilvPort* port = PortBySymbol(entry.symbol);
    // This has to stop the test, since the calls below use the port.
    ASSERT_NE(port, nullptr);
    const Node name(lilv_port_get_name(plugin, port));
    EXPECT_STREQ(lilv_node_as_string(name.get()), param.GetName());
    // Lilv allocates these three nodes for the caller, so they are handed to owning wrappers at
    // once.
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    const Node d(def), lo(min), hi(max);
    ASSERT_TRUE(d && lo && hi);
    // LV2 control values are floats, so the parameter's doubles are narrowed first and can then be
    // compared exactly.
    EXPECT_EQ(lilv_node_as_float(d.get()), static_cast<float>(param.GetDefault()));
    EXPECT_EQ(lilv_node_as_float(lo.get()), static_cast<float>(param.GetMin()));
    EXPECT_EQ(lilv_node_as_float(hi.get()), static_cast<float>(param.GetMax()));
    EXPECT_STREQ(param.GetLabel(), "%");
    EXPECT_TRUE(PortHas(port, LV2_UNITS__unit, LV2_UNITS__pc));
    const Node steps = PortValue(port, LV2_PORT_PROPS__rangeSteps);
    ASSERT_TRUE(steps);
    // The step count includes both ends of the range: 0 to 100 in steps of 0.5 gives 201. Rounding
    // absorbs a quotient that falls just beside a whole number.
    EXPECT_EQ(lilv_node_as_int(steps.get()),
              std::lround((param.GetMax() - param.GetMin()) / param.GetStep()) + 1);
  }
}

// Checks the ports that are not parameters. The total at the end also catches a port that belongs
// to none of the classes counted here.
TEST(Description, AudioEnabledAndAtomPorts)
{
  const LilvPlugin* plugin = ThePlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(PortsOfClass(LV2_CORE__InputPort, LV2_CORE__AudioPort).size(), 2u);
  EXPECT_EQ(PortsOfClass(LV2_CORE__OutputPort, LV2_CORE__AudioPort).size(), 2u);

  const LilvPort* enabled = PortBySymbol("enabled");
  ASSERT_NE(enabled, nullptr);
  EXPECT_TRUE(PortHas(enabled, LV2_CORE__designation, LV2_CORE__enabled));
  const Node toggled = URI(LV2_CORE__toggled);
  EXPECT_TRUE(lilv_port_has_property(plugin, enabled, toggled.get()));

  // One scope reply of the editor (512 points and the peak as floats) and its framing.
  const size_t scopeReply = Brackle::kScopeReplySize;
  const std::vector<uint32_t> atomIn = PortsOfClass(LV2_CORE__InputPort, LV2_ATOM__AtomPort);
  const std::vector<uint32_t> atomOut = PortsOfClass(LV2_CORE__OutputPort, LV2_ATOM__AtomPort);
  // Both lists must hold exactly one port before their first elements are used below.
  ASSERT_EQ(atomIn.size(), 1u);
  ASSERT_EQ(atomOut.size(), 1u);
  for (const uint32_t index : {atomIn[0], atomOut[0]})
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
    EXPECT_TRUE(PortHas(port, LV2_ATOM__bufferType, LV2_ATOM__Sequence));
    const Node size = PortValue(port, LV2_RESIZE_PORT__minimumSize);
    ASSERT_TRUE(size);
    // The buffer has to hold the reply together with the headers nested around it, from the
    // sequence down to the vector. A larger minimum is also accepted.
    EXPECT_GE(static_cast<size_t>(lilv_node_as_int(size.get())),
              scopeReply + sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event) +
                  sizeof(LV2_Atom_Object) + sizeof(LV2_Atom_Property_Body) +
                  sizeof(LV2_Atom_Vector));
  }
  // Four audio, five parameter, one enabled and two atom ports make 12, so adding a parameter
  // means changing the 5.
  EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 4u + 5u + 1u + 2u);
}

TEST(Description, FeaturesClassAndVersion)
{
  const LilvPlugin* plugin = ThePlugin();
  ASSERT_NE(plugin, nullptr);
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  // With the URID map as the single required feature, a host that offers nothing else can still
  // load the plug-in. The features checked next must therefore be optional ones.
  ASSERT_EQ(lilv_nodes_size(required), 1u);
  EXPECT_EQ(AsURI(lilv_nodes_get(required, lilv_nodes_begin(required))), LV2_URID__map);
  lilv_nodes_free(required);
  for (const char* feature :
       {LV2_CORE__hardRTCapable, LV2_OPTIONS__options, kInlineDisplayQueueDrawUri})
  {
    const Node node = URI(feature);
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, node.get())) << feature;
  }
  const Node inlineDisplay = URI(kInlineDisplayInterfaceUri);
  EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, inlineDisplay.get()));
  const Node inPlaceBroken = URI(LV2_CORE__inPlaceBroken);
  // Without this feature a host may pass the same buffer as input and output, so the processing
  // has to cope with that.
  EXPECT_FALSE(lilv_plugin_has_feature(plugin, inPlaceBroken.get()));

  // Hosts name the class from the lv2core bundle, which LV2_PATH need not hold: read the type.
  const Node type = URI("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
  const Node distortion = URI(LV2_CORE__DistortionPlugin);
  LilvNodes* types = lilv_plugin_get_value(plugin, type.get());
  EXPECT_TRUE(lilv_nodes_contains(types, distortion.get()));
  lilv_nodes_free(types);
  const Node name(lilv_plugin_get_name(plugin));
  EXPECT_STREQ(lilv_node_as_string(name.get()), "BRACKLE");
  for (const auto& [predicate, expected] :
       {std::pair{LV2_CORE__minorVersion, 0}, std::pair{LV2_CORE__microVersion, 0}})
  {
    const Node p = URI(predicate);
    LilvNodes* values = lilv_plugin_get_value(plugin, p.get());
    ASSERT_EQ(lilv_nodes_size(values), 1u) << predicate;
    EXPECT_EQ(lilv_node_as_int(lilv_nodes_get(values, lilv_nodes_begin(values))), expected);
    lilv_nodes_free(values);
  }
}

// Restores the built-in preset into a fresh instance and compares it with the bundle's preset,
// first by name and then value by value.
TEST(Description, DefaultPresetHoldsTheProductsPreset)
{
  const LilvPlugin* plugin = ThePlugin();
  ASSERT_NE(plugin, nullptr);
  Brackle plug{InstanceInfo{}};
  ASSERT_EQ(plug.NPresets(), 1);
  ASSERT_TRUE(plug.RestorePreset(0));

  const Node presetClass = URI(LV2_PRESETS__Preset);
  LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass.get());
  ASSERT_EQ(lilv_nodes_size(presets), 1u);
  const LilvNode* preset = lilv_nodes_get(presets, lilv_nodes_begin(presets));
  // Finding the preset gives only its identifier; its label and values may live in another file of
  // the bundle, which has to be loaded before they can be read.
  lilv_world_load_resource(TheWorld(), preset);
  const Node label = URI("http://www.w3.org/2000/01/rdf-schema#label");
  const Node name(lilv_world_get(TheWorld(), preset, label.get(), nullptr));
  ASSERT_TRUE(name);
  EXPECT_STREQ(lilv_node_as_string(name.get()), plug.GetPresetName(0));

  static LV2_URID_Map map = {nullptr,
                             [](LV2_URID_Map_Handle, const char* uri) { return Map(uri); }};
  LilvState* state = lilv_state_new_from_world(TheWorld(), &map, preset);
  ASSERT_NE(state, nullptr);
  // With no extra properties the preset consists of port values alone, so the callback below sees
  // everything it holds.
  EXPECT_EQ(lilv_state_get_num_properties(state), 0u);
  // The callback is a plain C function pointer and cannot capture, so the reference instance and
  // the counter travel through its data argument.
  struct Seen
  {
    const Brackle* plug;
    int count = 0;
  } seen{&plug};
  // No plug-in instance is needed, because the port values go to the callback.
  lilv_state_restore(
      state, nullptr,
      [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t)
      {
        auto* s = static_cast<Seen*>(data);
        const int idx = ParamOfSymbol(symbol);
        ASSERT_GE(idx, 0) << symbol;
        // The size is checked before the bytes are read as a float.
        ASSERT_EQ(size, sizeof(float));
        EXPECT_EQ(*static_cast<const float*>(value),
                  static_cast<float>(s->plug->GetParam(idx)->Value()))
            << symbol;
        ++s->count;
      },
      &seen, 0, nullptr);
  // The callback checks only the ports it is given; the count exposes a preset that leaves some
  // out.
  EXPECT_EQ(seen.count, plug.NParams());
  lilv_state_free(state);
  lilv_nodes_free(presets);
}

// A file that cannot be opened gives an empty text instead of an error, so callers have to test
// for that.
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The generator takes the user's locale on purpose: under a comma-decimal one it must
// still write the bundle's files byte for byte.
TEST(Description, GeneratedFilesIgnoreTheLocale)
{
  // Only probes whether the locale is installed. The test's own locale stays as it is, and the
  // generator gets the German one through its environment.
  locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  if (!german)
  {
    // Setting the variable to 1 turns the skip into a failure, so a machine meant to have the
    // locale cannot pass over this test unnoticed.
    if (const char* require = std::getenv("BRACKLE_REQUIRE_LOCALE"); require && *require == '1')
      FAIL() << "de_DE.UTF-8 is not installed";
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  freelocale(german);
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/brackle-lv2-ttl-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string command =
      std::string("env LC_ALL=de_DE.UTF-8 '") + BRACKLE_LV2_TTL + "' " + BRACKLE_LV2_TTL_ARGS +
      " '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* file : {"manifest.ttl", "brackle.ttl", "presets.ttl"})
  {
    const std::string made = ReadFile(std::string(dir) + "/" + file);
    const std::string bundled = ReadFile(std::string(BRACKLE_LV2_BUNDLE) + "/" + file);
    // Two missing files would compare as equal, so an empty result is ruled out first.
    EXPECT_FALSE(made.empty()) << file;
    EXPECT_EQ(made, bundled) << file;
    // Equality would also hold if both copies contained decimal commas, so a typical one is
    // searched for directly.
    EXPECT_EQ(made.find("50,0"), std::string::npos) << file;
    std::remove((std::string(dir) + "/" + file).c_str());
  }
  // This removes only an empty directory, which is why the loop deletes each file after comparing
  // it.
  rmdir(dir);
}
} // namespace
} // namespace lv2test
