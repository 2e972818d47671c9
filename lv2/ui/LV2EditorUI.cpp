/*
 * Carries values and messages between the editor and the host's ports. PerformEdit notes each
 * value in the echo filter and writes it out, and PortEvent asks the same filter whether an
 * incoming value should reach the page. Requests leave as atom objects on the control input port,
 * and their replies arrive through PortEvent, which hands them to TakeReply.
 */
#include "LV2EditorUI.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <cmath>
#include <cstring>

LV2EditorUI::LV2EditorUI(const LV2UIHost& host, const LV2PluginInfo& info)
    : mHost(host), mInfo(info), mUrids(MapLV2Urids(host.map, info))
{
  // The offer stands before the instance is made and its window opened, so the web view can use
  // this loop from the start.
  mLoopOffer.Set(&mLoop);
  mPlug.reset(MakeLV2Plug(InstanceInfo{}));
  mPlug->SetEditorHost(this, info.requestTag);
  // The number of controls is known only once the instance exists, so the empty filter is replaced
  // here.
  mEchoes = HostEchoFilter(mPlug->NParams());
  mWidget = mPlug->OpenWindow(host.parent);
  if (mWidget && mHost.resize && mHost.resize->ui_resize)
    mHost.resize->ui_resize(mHost.resize->handle, mPlug->GetEditorWidth(),
                            mPlug->GetEditorHeight());
}

LV2EditorUI::~LV2EditorUI()
{
  if (mPlug) mPlug->CloseWindow();
  mPlug.reset();
}

void LV2EditorUI::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  if (!buffer) return;
  const LV2Ports& ports = mPlug->Ports();
  // Format 0 means a plain float; parameters take the ports from Control(0) up to, but not
  // including, Enabled().
  if (format == 0 && size == sizeof(float) && port >= ports.Control(0) && port < ports.Enabled())
  {
    const int paramIdx = static_cast<int>(port - ports.Control(0));
    IParam* param = mPlug->GetParam(paramIdx);
    float value;
    // Copied out, so nothing is assumed about the buffer's alignment.
    std::memcpy(&value, buffer, sizeof value);
    if (!mEchoes.Accept(paramIdx, value, HostEchoFilter::Clock::now())) return;
    // The page hears of the value; nothing goes back to the host.
    param->Set(value);
    mPlug->SendParameterValueFromDelegate(paramIdx, param->Value(), false);
  }
  else if (port == ports.Notify() && format != 0 && format == mUrids.eventTransfer)
    TakeReply(buffer, size);
}

// The reply's float vector reaches the page as the bytes of the message the tag names.
void LV2EditorUI::TakeReply(const void* buffer, uint32_t size)
{
  if (size < sizeof(LV2_Atom_Object)) return;
  const auto* object = static_cast<const LV2_Atom_Object*>(buffer);
  // An atom's size leaves out its own header, hence the subtraction, which the length check above
  // keeps from wrapping.
  if (object->atom.type != mUrids.object || object->body.otype != mUrids.reply ||
      object->atom.size > size - sizeof(LV2_Atom))
    return;
  LV2_ATOM_OBJECT_FOREACH(object, property)
  {
    const LV2_Atom& value = property->value;
    if (property->key != mUrids.replyData || value.type != mUrids.vector ||
        value.size < sizeof(LV2_Atom_Vector_Body))
      continue;
    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(&value);
    if (vector->body.child_type != mUrids.floatType || vector->body.child_size != sizeof(float))
      continue;
    // For ten floats value.size is 48: 8 bytes of vector header and 40 of data, which start at
    // vector + 1.
    const uint32_t bytes = value.size - static_cast<uint32_t>(sizeof(LV2_Atom_Vector_Body));
    mPlug->SendArbitraryMsgFromDelegate(mInfo.replyTag, static_cast<int>(bytes), vector + 1);
    return;
  }
}

void LV2EditorUI::Touch(int paramIdx, bool grabbed)
{
  if (mHost.touch && mHost.touch->touch)
    mHost.touch->touch(mHost.touch->handle, mPlug->Ports().Control(paramIdx), grabbed);
}

void LV2EditorUI::BeginEdit(int paramIdx)
{
  Touch(paramIdx, true);
}

void LV2EditorUI::PerformEdit(int paramIdx, float plainValue)
{
  if (!mHost.write || !std::isfinite(plainValue)) return;
  // Noted before the write, so a host that echoes from within the call already finds the value
  // pending.
  mEchoes.Wrote(paramIdx, plainValue, HostEchoFilter::Clock::now());
  mHost.write(mHost.controller, mPlug->Ports().Control(paramIdx), sizeof plainValue, 0,
              &plainValue);
}

void LV2EditorUI::EndEdit(int paramIdx)
{
  Touch(paramIdx, false);
}

void LV2EditorUI::SendRequest(bool fresh)
{
  // An unmapped URID is 0, which the host would take as the format of a plain float.
  if (!mHost.write || !mUrids.eventTransfer) return;
  struct
  {
    LV2_Atom_Object object;
    LV2_Atom_Property_Body fresh;
    int32_t value;
    int32_t pad;
  } message{};
  // The struct's bytes are the message itself, so padding added by the compiler would break its
  // layout.
  static_assert(sizeof message == sizeof(LV2_Atom_Object) + sizeof(LV2_Atom_Property_Body) + 8);
  message.object.atom.type = mUrids.object;
  message.object.body.otype = mUrids.request;
  uint32_t bodySize = sizeof(LV2_Atom_Object_Body);
  // Without the property the write ends after the 16 bytes of the object's head; with it the body
  // is 8 + 16 + 8 = 32 bytes, and 40 are written.
  if (fresh)
  {
    message.fresh.key = mUrids.fresh;
    message.fresh.value = {sizeof(int32_t), mUrids.boolType};
    message.value = 1;
    bodySize += sizeof(LV2_Atom_Property_Body) + 8; // the Bool padded to 8 bytes
  }
  message.object.atom.size = bodySize;
  mHost.write(mHost.controller, mPlug->Ports().ControlIn(),
              static_cast<uint32_t>(sizeof(LV2_Atom)) + bodySize, mUrids.eventTransfer,
              &message);
}
