#pragma once

// Shared set-up of the LV2 conformance tests: one lilv world loaded from LV2_PATH (set by
// CTest to a folder holding only the built bundle), the host features a host gives, and an
// instance with its own port buffers, connected and driven as a host does.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "InlineDisplayExtension.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2test
{
constexpr const char* kPluginURI = "urn:ombrel:brackle";

LilvWorld* TheWorld();
// The plug-in, loaded from LV2_PATH; null (with a failure) when it is not found.
const LilvPlugin* ThePlugin();
LilvNode* NewURI(const char* uri);
struct NodeDeleter
{
  void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
Node URI(const char* uri);

// urid:map with a fixed table; maps allocate, so they happen at instantiation only.
LV2_URID Map(const char* uri);

struct HostFeatures
{
  bool map = true;
  int maxBlockLength = 0;             // 0: no options feature
  const LV2_Feature* extra = nullptr; // one more feature, e.g. the inline display's
};

// The inline display's queue_draw feature, counting the plug-in's calls (from any thread).
struct QueueDrawCounter
{
  std::atomic<int> calls = 0;
  InlineDisplayQueueDraw data = {this,
                                 [](void* self) { ++static_cast<QueueDrawCounter*>(self)->calls; }};
  LV2_Feature feature = {kInlineDisplayQueueDrawUri, &data};
};

// Port buffers of one instance: audio channels of `capacity` frames, one float per
// control port, and atom sequences for the two atom ports.
class Instance
{
public:
  static constexpr size_t kAtomBytes = 8192;

  // Null instance (check Get()) when instantiation is refused.
  Instance(double sampleRate, const HostFeatures& features, int capacity = 8192);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  LilvInstance* Get() const { return mInstance; }
  const void* ExtensionData(const char* uri) const
  {
    return lilv_instance_get_extension_data(mInstance, uri);
  }
  LV2_Handle Handle() const { return lilv_instance_get_handle(mInstance); }
  uint32_t PortIndex(const char* symbol) const;
  float& Control(const char* symbol) { return mControls[PortIndex(symbol)]; }
  float& ControlAt(uint32_t port) { return mControls[port]; }
  // inPlace: each output shares its input's buffer.
  void ConnectAudio(bool inPlace);
  void Activate() { lilv_instance_activate(mInstance); }
  void Deactivate() { lilv_instance_deactivate(mInstance); }
  // Copies the input into the connected input buffers first (touches nothing else).
  void FillInputs(const float* left, const float* right, int frames);
  // Appends an object of the given type to the next cycle's control sequence, with no
  // properties or with one atom:Bool.
  struct BoolProperty
  {
    LV2_URID key;
    bool value;
  };
  void SendObject(LV2_URID objectType);
  void SendObject(LV2_URID objectType, BoolProperty property);
  // Appends an event holding a copy of atom (header and body); false when it does not fit.
  bool SendAtom(const LV2_Atom& atom);
  // Bytes of the notify buffer the host announces (at most kAtomBytes), from the next cycle.
  void SetNotifyCapacity(size_t bytes) { mNotifyCapacity = bytes; }
  // The whole notify buffer, beyond the announced capacity too.
  uint8_t* NotifyBuffer() { return reinterpret_cast<uint8_t*>(mNotify.data()); }
  // Announces the notify capacity as a host does before each cycle, runs, then empties the
  // control sequence.
  void Run(int frames);
  const float* Output(int channel) const { return mOutputs[static_cast<size_t>(channel)]; }
  const LV2_Atom_Sequence& Notify() const
  {
    return *reinterpret_cast<const LV2_Atom_Sequence*>(mNotify.data());
  }

private:
  void ClearControlIn();

  int32_t mMaxBlock = 0;
  size_t mNotifyCapacity = kAtomBytes;
  LilvInstance* mInstance = nullptr;
  std::vector<std::vector<float>> mIn, mOut;
  std::vector<float*> mOutputs;
  std::vector<float*> mInputs;
  std::vector<float> mControls;
  std::vector<uint64_t> mControlIn, mNotify;
  std::vector<uint32_t> mAudioIn, mAudioOut;
};

// The URID of one of the plug-in's own names, <plug-in URI>#name.
LV2_URID Own(const char* name);
// The scope replies in the notify sequence, each the bytes of its vector; a failure for
// anything that is not a well-formed reply or a sequence reaching past the announced capacity.
std::vector<std::vector<uint8_t>> Replies(const Instance& instance, size_t capacity);

// The port indices of the description by class, in index order.
std::vector<uint32_t> PortsOfClass(const char* inputOrOutputURI, const char* typeURI);
} // namespace lv2test
