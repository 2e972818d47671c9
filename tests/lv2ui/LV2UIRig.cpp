/*
 * Hosts the plug-in and its X11 UI in one process, with the caller's thread as the host's UI
 * thread and a second thread running the audio. Create loads both sides and starts the audio; Open
 * and Close can then be repeated around it. Control changes and atoms for the plug-in wait in
 * queues that AudioLoop empties before each block, and notify atoms come back through a queue that
 * ServiceOnce empties before the idle call. One mutex guards these queues, while the recorded
 * events, messages and host values stay on the UI thread.
 */
#include "LV2UIRig.h"

#include "RealtimeProbe.h"
#include "Script.h"

#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

namespace lv2ui
{
namespace
{
// At 48 kHz a block lasts about 10.67 ms.
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

// Returns an empty string when the URI is no file URI, which Create takes as having no UI. The
// parsed path is lilv's allocation and goes back through lilv_free.
std::string FilePath(const LilvNode* uri)
{
  char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
  std::string out = path ? path : "";
  lilv_free(path);
  return out;
}

LV2_URID_Map* TheMap()
{
  // Static, so the pointer given to the UI stays valid after Open returns. It uses the same
  // mapping that Write and DeliverNotify compare and send with.
  static LV2_URID_Map map = {nullptr, [](LV2_URID_Map_Handle, const char* uri)
                             { return lv2test::Map(uri); }};
  return &map;
}
} // namespace

LV2UIRig::LV2UIRig() = default;

// The order matters: the UI's cleanup runs code in the module, so dlclose comes last, and the
// audio thread uses mPlug, so it is joined before the instance goes.
LV2UIRig::~LV2UIRig()
{
  Close();
  mAudioRunning = false;
  if (mAudio.joinable()) mAudio.join();
  mPlug.reset();
  if (mModule) ::dlclose(mModule);
}

bool LV2UIRig::Create(std::string& why)
{
  if (!mX.Ok())
  {
    why = "no X server";
    return false;
  }
  const LilvPlugin* plugin = lv2test::ThePlugin();
  if (!plugin)
  {
    why = "the plug-in is not in LV2_PATH";
    return false;
  }
  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  const lv2test::Node x11 = lv2test::URI(LV2_UI__X11UI);
  LILV_FOREACH(uis, i, uis)
  {
    const LilvUI* ui = lilv_uis_get(uis, i);
    if (!lilv_ui_is_a(ui, x11.get())) continue;
    // The strings are copied because the nodes belong to the collection freed after the loop.
    // There is no break, so the last matching UI is kept.
    mUIUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
    mUIPath = FilePath(lilv_ui_get_binary_uri(ui));
    mUIBundle = FilePath(lilv_ui_get_bundle_uri(ui));
  }
  lilv_uis_free(uis);
  if (mUIPath.empty())
  {
    why = "the plug-in declares no X11 UI";
    return false;
  }
  mModule = ::dlopen(mUIPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto entry =
      mModule ? reinterpret_cast<LV2UI_DescriptorFunction>(::dlsym(mModule, "lv2ui_descriptor"))
              : nullptr;
  // Descriptors are asked for by rising index until one matches or the module returns null. A
  // failed dlopen or dlsym leaves entry null, skips the loop and ends in the same error.
  for (uint32_t i = 0; entry && !mDescriptor; ++i)
  {
    const LV2UI_Descriptor* d = entry(i);
    if (!d) break;
    if (mUIUri == d->URI) mDescriptor = d;
  }
  if (!mDescriptor)
  {
    why = "no descriptor for " + mUIUri + " in " + mUIPath;
    return false;
  }

  lv2test::HostFeatures features;
  features.maxBlockLength = kBlock;
  mPlug = std::make_unique<lv2test::Instance>(kRate, features, kBlock);
  if (!mPlug->Get())
  {
    why = "the plug-in refused to instantiate";
    return false;
  }
  // The order of kControlSymbols defines the parameter index; both vectors are filled together so
  // that one index serves both.
  for (const auto& c : lv2test::kControlSymbols)
  {
    mControlPorts.push_back(mPlug->PortIndex(c.symbol));
    mHostValues.push_back(mPlug->Control(c.symbol));
  }
  mControlIn = mPlug->PortIndex("control");
  mNotify = mPlug->PortIndex("notify");
  mPlug->Activate();
  // One cycle here first: the rig's URID table is not shared with another thread.
  mPlug->Run(kBlock);
  // Set before the thread starts, or AudioLoop could see false and return at once.
  mAudioRunning = true;
  mAudio = std::thread([this] { AudioLoop(); });
  return true;
}

bool LV2UIRig::Open(std::string& why)
{
  Close();
  mX.CreateWindow(kEditorWidth, kEditorHeight);
  const LV2_Feature parent = {LV2_UI__parent, mX.Handle()};
  const LV2_Feature map = {LV2_URID__map, TheMap()};
  const LV2_Feature resize = {LV2_UI__resize, &mResizeFeature};
  const LV2_Feature touch = {LV2_UI__touch, &mTouchFeature};
  const LV2_Feature idle = {LV2_UI__idleInterface, nullptr};
  // LV2 wants the list to end in null. The list itself is local, but the map, resize and touch
  // data it leads to are static or members and outlive this call.
  const LV2_Feature* features[] = {&parent, &map, &resize, &touch, &idle, nullptr};
  LV2UI_Widget widget = nullptr;
  mUI = mDescriptor->instantiate(mDescriptor, lv2test::kPluginURI, mUIBundle.c_str(), Write,
                                 this, &widget, features);
  if (!mUI || !widget)
  {
    why = "instantiate refused";
    return false;
  }
  mIdle = static_cast<const LV2UI_Idle_Interface*>(
      mDescriptor->extension_data ? mDescriptor->extension_data(LV2_UI__idleInterface) : nullptr);
  if (!mIdle)
  {
    why = "no idle interface";
    return false;
  }
  // A new UI knows nothing of the current values, so it gets each one as a plain float (protocol
  // 0). They come from mHostValues, which outlives Close, so a reopened editor shows earlier
  // changes.
  for (int i = 0; i < kParamCount; ++i)
  {
    const float value = mHostValues[static_cast<size_t>(i)];
    mDescriptor->port_event(mUI, ControlPort(i), sizeof value, 0, &value);
  }
  return true;
}

// The UI is cleaned up while its parent window still exists. With mUI null, ServiceOnce and
// SetFromHost leave the UI out.
void LV2UIRig::Close()
{
  if (mUI) mDescriptor->cleanup(mUI);
  mUI = nullptr;
  mIdle = nullptr;
  mX.DestroyWindow();
}

void LV2UIRig::SetFromHost(int paramIdx, float plainValue)
{
  mHostValues[static_cast<size_t>(paramIdx)] = plainValue;
  {
    // Released before port_event: a UI that answers by calling Write would lock the same
    // non-recursive mutex and deadlock.
    const std::lock_guard<std::mutex> lock(mMutex);
    mToPlugControls.emplace_back(ControlPort(paramIdx), plainValue);
  }
  if (mUI) mDescriptor->port_event(mUI, ControlPort(paramIdx), sizeof plainValue, 0, &plainValue);
}

float LV2UIRig::ControlValue(int paramIdx) const
{
  return mHostValues[static_cast<size_t>(paramIdx)];
}

void LV2UIRig::ParamRange(int paramIdx, float& min, float& max) const
{
  const LilvPlugin* plugin = lv2test::ThePlugin();
  const LilvPort* port = lilv_plugin_get_port_by_index(plugin, ControlPort(paramIdx));
  // lilv hands out new nodes for all three values, so the unused default is freed as well.
  LilvNode *def = nullptr, *lo = nullptr, *hi = nullptr;
  lilv_port_get_range(plugin, port, &def, &lo, &hi);
  min = lilv_node_as_float(lo);
  max = lilv_node_as_float(hi);
  lilv_node_free(def);
  lilv_node_free(lo);
  lilv_node_free(hi);
}

void LV2UIRig::RunFor(std::chrono::milliseconds span)
{
  const auto end = std::chrono::steady_clock::now() + span;
  // Runs at least one turn, even for a span of zero.
  do
  {
    ServiceOnce();
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
}

void LV2UIRig::ServiceOnce()
{
  DeliverNotify();
  if (!mUI) return;
  const auto start = std::chrono::steady_clock::now();
  mIdle->idle(mUI);
  // Times the idle call alone, not the port events delivered before it.
  mLongestIdle = std::max(mLongestIdle, std::chrono::steady_clock::now() - start);
}

std::chrono::steady_clock::duration LV2UIRig::TakeLongestIdle()
{
  const auto longest = mLongestIdle;
  mLongestIdle = {};
  return longest;
}

void LV2UIRig::DeliverNotify()
{
  std::vector<std::vector<uint8_t>> atoms;
  {
    // Swapping keeps the lock short for the audio thread and lets port_event run unlocked, as it
    // may call back into Write.
    const std::lock_guard<std::mutex> lock(mMutex);
    atoms.swap(mToUIAtoms);
  }
  // Atoms that arrive with no UI open are dropped here, so the next UI does not get replies meant
  // for the last one.
  if (!mUI) return;
  for (const auto& atom : atoms)
  {
    mDescriptor->port_event(mUI, mNotify, static_cast<uint32_t>(atom.size()),
                            lv2test::Map(LV2_ATOM__eventTransfer), atom.data());
    ++mRepliesDelivered;
  }
}

// The UI calls this for both kinds of output: a float for a control port, or an atom object for
// the plug-in's control input. Other combinations are ignored.
void LV2UIRig::Write(LV2UI_Controller controller, uint32_t port, uint32_t size,
                     uint32_t protocol, const void* buffer)
{
  auto* self = static_cast<LV2UIRig*>(controller);
  if (protocol == 0 && size == sizeof(float))
  {
    float value;
    std::memcpy(&value, buffer, sizeof value);
    self->mEvents.push_back({UIEvent::kWrite, port, value});
    // Turns the port back into a parameter index so that ControlValue and a later Open see the
    // UI's own edits. A port that matches no parameter is still queued for the plug-in.
    for (int i = 0; i < kParamCount; ++i)
      if (self->ControlPort(i) == port) self->mHostValues[static_cast<size_t>(i)] = value;
    const std::lock_guard<std::mutex> lock(self->mMutex);
    self->mToPlugControls.emplace_back(port, value);
  }
  else if (protocol == lv2test::Map(LV2_ATOM__eventTransfer) && port == self->mControlIn &&
           size >= sizeof(LV2_Atom_Object))
  {
    const auto* object = static_cast<const LV2_Atom_Object*>(buffer);
    UIMessage message;
    message.type = object->body.otype;
    // fresh stays false when the property is absent or not a Bool.
    LV2_ATOM_OBJECT_FOREACH(object, property)
    {
      if (property->key == lv2test::Own("scopeFresh") &&
          property->value.type == lv2test::Map(LV2_ATOM__Bool))
        message.fresh = reinterpret_cast<const LV2_Atom_Bool&>(property->value).body != 0;
    }
    self->mMessages.push_back(message);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const std::lock_guard<std::mutex> lock(self->mMutex);
    // Copied because AudioLoop reads the bytes later, on its own thread.
    self->mToPlugAtoms.emplace_back(bytes, bytes + size);
  }
}

void LV2UIRig::Touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
{
  // Touches share one list with writes, which keeps the order of grab, write and release. The
  // value is only a filler here.
  static_cast<LV2UIRig*>(handle)->mEvents.push_back(
      {grabbed ? UIEvent::kTouchGrab : UIEvent::kTouchRelease, port, 0.0f});
}

int LV2UIRig::Resize(LV2UI_Feature_Handle handle, int width, int height)
{
  static_cast<LV2UIRig*>(handle)->mResizes.emplace_back(width, height);
  // Zero reports success to the UI; the request is only recorded and the window keeps its size.
  return 0;
}

std::vector<UIEvent> LV2UIRig::TakeEvents()
{
  std::vector<UIEvent> events;
  events.swap(mEvents);
  return events;
}

std::vector<UIMessage> LV2UIRig::TakeMessages()
{
  std::vector<UIMessage> messages;
  messages.swap(mMessages);
  return messages;
}

int LV2UIRig::TakeRepliesDelivered()
{
  const int n = mRepliesDelivered;
  mRepliesDelivered = 0;
  return n;
}

void LV2UIRig::SetSignal(float amplitude)
{
  mAmplitude = amplitude;
  mBlocks = 0;
  mAllocations = 0;
  mLocks = 0;
}

// The host's side of each cycle (queues, input, notify events) may lock and allocate; only
// the plug-in's run() is probed.
void LV2UIRig::AudioLoop()
{
  std::vector<float> left(kBlock), right(kBlock);
  double phase = 0.0;
  const double step = 2.0 * M_PI * 441.0 / kRate;
  // 512 frames at 48 kHz give 10666 µs after truncation.
  const auto period = std::chrono::microseconds(static_cast<long>(1e6 * kBlock / kRate));
  auto next = std::chrono::steady_clock::now();
  while (mAudioRunning)
  {
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      // Applied in queue order, so the last of several changes to one port wins.
      for (const auto& [port, value] : mToPlugControls)
        mPlug->ControlAt(port) = value;
      mToPlugControls.clear();
      for (const auto& atom : mToPlugAtoms)
        mPlug->SendAtom(*reinterpret_cast<const LV2_Atom*>(atom.data()));
      mToPlugAtoms.clear();
    }
    // Read once, so the amplitude is constant within a block.
    const float amplitude = mAmplitude.load();
    for (int i = 0; i < kBlock; ++i)
    {
      left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
          amplitude * static_cast<float>(std::sin(phase));
      // The phase carries over between blocks, so the sine has no jump at their edges, and the
      // wrap keeps it below one turn.
      phase = std::fmod(phase + step, 2.0 * M_PI);
    }
    mPlug->FillInputs(left.data(), right.data(), kBlock);
    RealtimeCounts counts;
    {
      RealtimeProbe probe;
      mPlug->Run(kBlock);
      counts = probe.Stop();
    }
    mAllocations += counts.allocations;
    mLocks += counts.locks;
    ++mBlocks;
    std::vector<std::vector<uint8_t>> events;
    LV2_ATOM_SEQUENCE_FOREACH(&mPlug->Notify(), event)
    {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&event->body);
      // Copies the atom header and its body but not the event's time stamp, the form DeliverNotify
      // passes on. A 100-byte body makes 108 bytes.
      events.emplace_back(bytes, bytes + sizeof(LV2_Atom) + event->body.size);
    }
    if (!events.empty())
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      for (auto& e : events)
        mToUIAtoms.push_back(std::move(e));
    }
    // Counts from the previous deadline rather than from now, so after a late cycle the next waits
    // shrink and the average rate holds.
    next += period;
    std::this_thread::sleep_until(next);
  }
}
} // namespace lv2ui
