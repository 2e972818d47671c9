/*
 * Hosts the plug-in under test through lilv: it finds it along LV2_PATH, instantiates it with a
 * chosen set of features and connects each audio, control and atom port to memory the instance
 * owns. The lilv world and the URI table are shared by the whole process, so one URID means the
 * same to tests and plug-in. In a cycle, events are appended to the control sequence, run consumes
 * them and the sequence is emptied, after which the notify buffer can be parsed into replies until
 * the next run.
 */
#include "LV2Rig.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstring>

namespace lv2test
{
namespace
{
std::vector<std::string>& Uris()
{
  static std::vector<std::string> uris;
  return uris;
}

LV2_URID MapUri(LV2_URID_Map_Handle, const char* uri)
{
  return Map(uri);
}

LV2_URID_Map gMap = {nullptr, MapUri};
} // namespace

// A URID is the URI's position in the table plus one, so the first URI mapped gets 1 and 0 stays
// free, which LV2 reserves for no URID. Entries are not removed or reordered, so an id holds for
// the whole process. The table has no lock.
LV2_URID Map(const char* uri)
{
  std::vector<std::string>& uris = Uris();
  for (size_t i = 0; i < uris.size(); ++i)
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

LilvWorld* TheWorld()
{
  // Built on first use and kept until the process ends, since plug-in and port pointers belong to
  // the world.
  static LilvWorld* world = []
  {
    LilvWorld* w = lilv_world_new();
    lilv_world_load_all(w); // LV2_PATH
    return w;
  }();
  return world;
}

LilvNode* NewURI(const char* uri)
{
  return lilv_new_uri(TheWorld(), uri);
}

Node URI(const char* uri)
{
  return Node(NewURI(uri));
}

const LilvPlugin* ThePlugin()
{
  const Node uri = URI(kPluginURI);
  const LilvPlugin* plugin =
      lilv_plugins_get_by_uri(lilv_world_get_all_plugins(TheWorld()), uri.get());
  EXPECT_NE(plugin, nullptr) << kPluginURI << " not found along LV2_PATH";
  return plugin;
}

std::vector<uint32_t> PortsOfClass(const char* inputOrOutputURI, const char* typeURI)
{
  const LilvPlugin* plugin = ThePlugin();
  const Node direction = URI(inputOrOutputURI);
  const Node type = URI(typeURI);
  std::vector<uint32_t> ports;
  // A plug-in that was not found gives an empty list rather than a null dereference.
  for (uint32_t i = 0; plugin && i < lilv_plugin_get_num_ports(plugin); ++i)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    if (lilv_port_is_a(plugin, port, direction.get()) && lilv_port_is_a(plugin, port, type.get()))
      ports.push_back(i);
  }
  return ports;
}

// A return before the ports are connected leaves mInstance null and the buffers empty.
Instance::Instance(double sampleRate, const HostFeatures& host, int capacity)
{
  const LilvPlugin* plugin = ThePlugin();
  if (!plugin) return;
  mMaxBlock = host.maxBlockLength;
  // The option points at the member mMaxBlock, which outlives this constructor, unlike the array
  // itself. The entry with key 0 ends the list.
  const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__maxBlockLength),
                                         sizeof(int32_t), Map(LV2_ATOM__Int), &mMaxBlock},
                                        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  const LV2_Feature mapFeature = {LV2_URID__map, &gMap};
  const LV2_Feature optionsFeature = {LV2_OPTIONS__options,
                                      const_cast<LV2_Options_Option*>(options)};
  std::vector<const LV2_Feature*> features;
  if (host.map) features.push_back(&mapFeature);
  if (host.maxBlockLength != 0) features.push_back(&optionsFeature);
  if (host.extra) features.push_back(host.extra);
  // LV2 feature lists end with a null pointer, so this must be pushed last.
  features.push_back(nullptr);
  mInstance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
  if (!mInstance) return;

  mAudioIn = PortsOfClass(LV2_CORE__InputPort, LV2_CORE__AudioPort);
  mAudioOut = PortsOfClass(LV2_CORE__OutputPort, LV2_CORE__AudioPort);
  const uint32_t nPorts = lilv_plugin_get_num_ports(plugin);
  mIn.assign(mAudioIn.size(), std::vector<float>(static_cast<size_t>(capacity)));
  mOut.assign(mAudioOut.size(), std::vector<float>(static_cast<size_t>(capacity)));
  // Sized once before connecting: the plug-in keeps the addresses of these floats, so resizing
  // later would leave it with dangling pointers. Writes through Control() reach it without
  // reconnecting.
  mControls.assign(nPorts, 0.0f);
  std::vector<float> mins(nPorts), maxs(nPorts), defaults(nPorts);
  lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
  // Elements of uint64_t give the 8-byte alignment atoms need; 8192 bytes make 1024 elements.
  mControlIn.assign(kAtomBytes / sizeof(uint64_t), 0);
  mNotify.assign(kAtomBytes / sizeof(uint64_t), 0);
  ClearControlIn();

  const Node control = URI(LV2_CORE__ControlPort);
  const Node atom = URI(LV2_ATOM__AtomPort);
  const Node input = URI(LV2_CORE__InputPort);
  for (uint32_t i = 0; i < nPorts; ++i)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    if (lilv_port_is_a(plugin, port, control.get()))
    {
      mControls[i] = defaults[i];
      lilv_instance_connect_port(mInstance, i, &mControls[i]);
    }
    else if (lilv_port_is_a(plugin, port, atom.get()))
      lilv_instance_connect_port(mInstance, i,
                                 lilv_port_is_a(plugin, port, input.get()) ? mControlIn.data()
                                                                           : mNotify.data());
  }
  ConnectAudio(false);
}

Instance::~Instance()
{
  if (mInstance) lilv_instance_free(mInstance);
}

uint32_t Instance::PortIndex(const char* symbol) const
{
  const Node node(lilv_new_string(TheWorld(), symbol));
  const LilvPort* port = lilv_plugin_get_port_by_symbol(ThePlugin(), node.get());
  EXPECT_NE(port, nullptr) << "no port " << symbol;
  return port ? lilv_port_get_index(ThePlugin(), port) : 0;
}

// Rebuilds the pointer lists from nothing, so it can be called again to switch modes. In place, a
// run overwrites the inputs, which must then be refilled before the next one.
void Instance::ConnectAudio(bool inPlace)
{
  mInputs.clear();
  mOutputs.clear();
  for (size_t c = 0; c < mAudioIn.size(); ++c)
  {
    lilv_instance_connect_port(mInstance, mAudioIn[c], mIn[c].data());
    mInputs.push_back(mIn[c].data());
  }
  for (size_t c = 0; c < mAudioOut.size(); ++c)
  {
    float* buffer = inPlace && c < mIn.size() ? mIn[c].data() : mOut[c].data();
    lilv_instance_connect_port(mInstance, mAudioOut[c], buffer);
    mOutputs.push_back(buffer);
  }
}

// Needs two connected inputs and at most the constructor's capacity in frames.
void Instance::FillInputs(const float* left, const float* right, int frames)
{
  std::memcpy(mInputs[0], left, sizeof(float) * static_cast<size_t>(frames));
  std::memcpy(mInputs[1], right, sizeof(float) * static_cast<size_t>(frames));
}

void Instance::ClearControlIn()
{
  static const LV2_URID sequence = Map(LV2_ATOM__Sequence);
  auto* in = reinterpret_cast<LV2_Atom_Sequence*>(mControlIn.data());
  in->atom.type = sequence;
  // An empty sequence still counts its 8-byte body (unit and pad), so the first event starts at
  // byte 16.
  in->atom.size = sizeof(LV2_Atom_Sequence_Body);
  in->body.unit = 0;
  in->body.pad = 0;
}

namespace
{
// An object event with at most one atom:Bool property, padded as in a sequence.
struct ObjectEvent
{
  LV2_Atom_Event event;
  LV2_Atom_Object_Body object;
  LV2_Atom_Property_Body property;
  int32_t value;
  int32_t pad;
};
} // namespace

void Instance::SendObject(LV2_URID objectType)
{
  SendObject(objectType, {0, false});
}

void Instance::SendObject(LV2_URID objectType, BoolProperty property)
{
  auto* in = reinterpret_cast<LV2_Atom_Sequence*>(mControlIn.data());
  const size_t end = sizeof(LV2_Atom) + in->atom.size;
  ObjectEvent e = {};
  // With a property this is 8 + 16 + 4 = 28 bytes, padded to 32, and 48 with the 16-byte event
  // header, exactly the struct's size. Without one it is 8, and 24 in all, so the copy stops
  // before the property.
  const uint32_t objectBytes = static_cast<uint32_t>(
      sizeof e.object + (property.key ? sizeof e.property + sizeof e.value : 0));
  e.event.body = {objectBytes, Map(LV2_ATOM__Object)};
  e.object = {0, objectType};
  e.property.key = property.key;
  e.property.value = {sizeof e.value, Map(LV2_ATOM__Bool)};
  e.value = property.value ? 1 : 0;
  const size_t bytes = sizeof e.event + lv2_atom_pad_size(objectBytes);
  ASSERT_LE(end + bytes, kAtomBytes);
  std::memcpy(reinterpret_cast<uint8_t*>(mControlIn.data()) + end, &e, bytes);
  // The sequence size includes each event's padding, so the next append lands on an 8-byte
  // boundary.
  in->atom.size += static_cast<uint32_t>(bytes);
}

bool Instance::SendAtom(const LV2_Atom& atom)
{
  auto* in = reinterpret_cast<LV2_Atom_Sequence*>(mControlIn.data());
  const size_t end = sizeof(LV2_Atom) + in->atom.size;
  const size_t bytes = sizeof(LV2_Atom_Event) + lv2_atom_pad_size(atom.size);
  if (end + bytes > kAtomBytes) return false;
  uint8_t* at = reinterpret_cast<uint8_t*>(mControlIn.data()) + end;
  // Zeroes the time stamp, placing the event at frame 0, and the padding; a 5-byte body takes 8.
  std::memset(at, 0, bytes);
  auto* event = reinterpret_cast<LV2_Atom_Event*>(at);
  std::memcpy(&event->body, &atom, sizeof(LV2_Atom) + atom.size);
  in->atom.size += static_cast<uint32_t>(bytes);
  return true;
}

void Instance::Run(int frames)
{
  static const LV2_URID chunk = Map(LV2_ATOM__Chunk);
  auto* out = reinterpret_cast<LV2_Atom*>(mNotify.data());
  out->type = chunk;
  // An atom's size leaves out its own 8-byte header: a full capacity of 8192 is announced as 8184.
  // It is set again before each run because the plug-in overwrites it with the size of what it
  // wrote.
  out->size = static_cast<uint32_t>(std::min(mNotifyCapacity, kAtomBytes) - sizeof(LV2_Atom));
  lilv_instance_run(mInstance, static_cast<uint32_t>(frames));
  // Without this, the next cycle would receive the same events again.
  ClearControlIn();
}
LV2_URID Own(const char* name)
{
  return Map((std::string(kPluginURI) + "#" + name).c_str());
}

std::vector<std::vector<uint8_t>> Replies(const Instance& instance, size_t capacity)
{
  const LV2_Atom_Sequence& sequence = instance.Notify();
  std::vector<std::vector<uint8_t>> replies;
  EXPECT_EQ(sequence.atom.type, Map(LV2_ATOM__Sequence));
  EXPECT_LE(sizeof(LV2_Atom) + sequence.atom.size, capacity);
  // The expectations above only record a failure, so the same conditions are tested again to avoid
  // walking a buffer that is no sequence or runs past the capacity.
  if (sequence.atom.type != Map(LV2_ATOM__Sequence) ||
      sizeof(LV2_Atom) + sequence.atom.size > capacity)
    return replies;
  LV2_ATOM_SEQUENCE_FOREACH(&sequence, event)
  {
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
    EXPECT_EQ(event->body.type, Map(LV2_ATOM__Object));
    EXPECT_EQ(object->body.otype, Own("ScopeReply"));
    int properties = 0;
    LV2_ATOM_OBJECT_FOREACH(object, property)
    {
      ++properties;
      EXPECT_EQ(property->key, Own("scopeData"));
      const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(&property->value);
      EXPECT_EQ(vector->atom.type, Map(LV2_ATOM__Vector));
      EXPECT_EQ(vector->body.child_type, Map(LV2_ATOM__Float));
      EXPECT_EQ(vector->body.child_size, sizeof(float));
      const auto* data = reinterpret_cast<const uint8_t*>(&vector->body + 1);
      // The vector's size includes its 8-byte body header: three floats give 20, of which 12 bytes
      // are copied.
      replies.emplace_back(data, data + (vector->atom.size - sizeof(LV2_Atom_Vector_Body)));
    }
    // Also catches a reply with no property, which would otherwise add nothing and go unnoticed.
    EXPECT_EQ(properties, 1);
  }
  return replies;
}

} // namespace lv2test
