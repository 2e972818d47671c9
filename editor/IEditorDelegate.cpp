/*
 * Gives the editor base its default behaviour: traffic from the plug-in is passed on to the
 * matching UI hook, while many other operations do nothing until a derived class overrides them.
 * Opening the editor and restoring state both resend every parameter, which ends in
 * OnParamChangeUI unless the steps between are overridden.
 */
#include "IEditorDelegate.h"

#include <algorithm>

IEditorDelegate::IEditorDelegate(int nParams)
{
  // A negative count is raised to 0 first, since converted to size_t it would ask for a huge
  // reservation; the loop below then adds nothing.
  mParamList.reserve(static_cast<size_t>(std::max(nParams, 0)));
  for (int i = 0; i < nParams; ++i)
    mParamList.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

void* IEditorDelegate::OpenWindow(void*)
{
  OnUIOpen();
  return nullptr;
}

void IEditorDelegate::CloseWindow()
{
  OnUIClose();
}

void IEditorDelegate::OnParentWindowResize(int, int) {}

void IEditorDelegate::OnUIOpen()
{
  SendAllParameterValuesFromDelegate();
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int)
{
  // Drops the source and the sample offset, so a derived class that needs neither can override the
  // one-argument form alone.
  OnParamChange(paramIdx);
}

void IEditorDelegate::OnParamChange(int) {}

void IEditorDelegate::OnParamChangeUI(int, EParamSource) {}

void IEditorDelegate::OnParamReset(EParamSource source)
{
  // For each parameter the plug-in side hears of the change before the UI side does.
  for (int i = 0; i < NParams(); ++i)
  {
    OnParamChange(i, source, -1);
    OnParamChangeUI(i, source);
  }
}

void IEditorDelegate::OnMidiMsgUI(const IMidiMsg&) {}

void IEditorDelegate::OnSysexMsgUI(const ISysEx&) {}

bool IEditorDelegate::OnMessage(int, int, int, const void*)
{
  return false;
}

void IEditorDelegate::OnRestoreState()
{
  SendAllParameterValuesFromDelegate();
}

bool IEditorDelegate::OnKeyDown(const IKeyPress&)
{
  return false;
}

bool IEditorDelegate::OnKeyUp(const IKeyPress&)
{
  return false;
}

void IEditorDelegate::SendControlValueFromDelegate(int, double) {}

void IEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize,
                                                 const void* data)
{
  // The tags change places: OnMessage takes msgTag first. Its result is not passed back.
  OnMessage(msgTag, ctrlTag, dataSize, data);
}

void IEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
  // This message has no control tag, so -1 fills that argument.
  OnMessage(msgTag, -1, dataSize, data);
}

void IEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  OnMidiMsgUI(msg);
}

void IEditorDelegate::SendSysexMsgFromDelegate(const ISysEx& msg)
{
  OnSysexMsgUI(msg);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double, bool)
{
  // The value itself is not passed on; an override of OnParamChangeUI has to read it from the
  // parameter.
  OnParamChangeUI(paramIdx, kParamSourceDelegate);
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // An index outside the list is ignored. Otherwise the value is stored before the hook runs, so
  // the hook can already read it; OnParamChange is not called from here.
  if (IParam* param = GetParam(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChangeUI(paramIdx, kParamSourceUI);
  }
}

bool IEditorDelegate::EditorResizeFromUI(int, int, bool)
{
  return false;
}

void IEditorDelegate::SendMidiMsgFromUI(const IMidiMsg&) {}

void IEditorDelegate::SendSysexMsgFromUI(const ISysEx&) {}

void IEditorDelegate::SendArbitraryMsgFromUI(int, int, int, const void*) {}

void IEditorDelegate::DeferMidiMsg(const IMidiMsg&) {}

void IEditorDelegate::DeferSysexMsg(const ISysEx&) {}

bool IEditorDelegate::ConstrainEditorResize(int& width, int& height) const
{
  // A size within the limits, ends included, is left alone and gives true. Otherwise both sides
  // are clamped and the result is false: with the default limits, 5 by 200 becomes 10 by 200.
  if (width >= mMinViewWidth && width <= mMaxViewWidth && height >= mMinViewHeight &&
      height <= mMaxViewHeight)
    return true;
  width = std::min(std::max(width, mMinViewWidth), mMaxViewWidth);
  height = std::min(std::max(height, mMinViewHeight), mMaxViewHeight);
  return false;
}

bool IEditorDelegate::SerializeEditorState(IByteChunk&) const
{
  return true;
}

int IEditorDelegate::UnserializeEditorState(const IByteChunk&, int startPos)
{
  // Returning the start position unchanged reports that nothing was read, which matches the
  // default SerializeEditorState writing nothing.
  return startPos;
}

void IEditorDelegate::SetScreenScale(float) {}

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= NParams()) return nullptr;
  return mParamList[static_cast<size_t>(paramIdx)].get();
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  // Shares the range check with the other overload, which modifies nothing; the result becomes
  // const again on return.
  return const_cast<IEditorDelegate*>(this)->GetParam(paramIdx);
}

void IEditorDelegate::SetEditorSize(int width, int height)
{
  // The limits are not applied here, so a caller that wants them calls ConstrainEditorResize
  // first.
  mViewWidth = width;
  mViewHeight = height;
}

void IEditorDelegate::SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi)
{
  // Widths given as 800 and 400 are stored as minimum 400 and maximum 800.
  mMinViewWidth = std::min(widthLo, widthHi);
  mMaxViewWidth = std::max(widthLo, widthHi);
  mMinViewHeight = std::min(heightLo, heightHi);
  mMaxViewHeight = std::max(heightLo, heightHi);
}

void IEditorDelegate::SendAllParameterValuesFromDelegate()
{
  // The index stays within the list, so GetParam finds an entry and its result needs no null test.
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}
