/*
 * Declares the interface between a plug-in object and its editor as virtual functions, nearly all
 * with a default, so a derived class overrides just what it needs. The two notices that bracket a
 * parameter edit are pure and have to be supplied. Names ending in FromDelegate carry traffic
 * towards the editor, those ending in FromUI carry it back.
 */
#pragma once

#include "IParam.h"
#include "IPlugConstants.h"
#include "IPlugStructs.h"

#include <memory>
#include <vector>

// A forward declaration is enough, as the class appears here only by reference.
class IByteChunk;

// The editor-facing base of the plug-in object: owns the parameters, the editor size and
// its limits, and declares all traffic between plug-in and editor. Every operation runs
// on the UI thread; parameter values are shared with the audio thread only atomically.
class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  // The parameters have a single owner, so the object cannot be copied.
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // The default creates no window and returns null, but it still calls OnUIOpen; an override that
  // leaves that call out also loses the first sending of the parameter values.
  virtual void* OpenWindow(void* parent);
  virtual void CloseWindow();
  virtual void OnParentWindowResize(int width, int height);
  virtual void OnUIOpen();
  virtual void OnUIClose() {}
  // Overriding just one of the two overloads in a derived class hides the other from calls made
  // through that class, unless a using declaration brings it back.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset);
  virtual void OnParamChange(int paramIdx);
  virtual void OnParamChangeUI(int paramIdx, EParamSource source);
  virtual void OnParamReset(EParamSource source);
  virtual void OnMidiMsgUI(const IMidiMsg& msg);
  virtual void OnSysexMsgUI(const ISysEx& msg);
  virtual bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data);
  virtual void OnRestoreState();
  virtual bool OnKeyDown(const IKeyPress& key);
  virtual bool OnKeyUp(const IKeyPress& key);
  virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue);
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data);
  virtual void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data);
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& msg);
  virtual void SendSysexMsgFromDelegate(const ISysEx& msg);
  // The flag tells which scale the value is on; SendAllParameterValuesFromDelegate passes
  // normalized values with true.
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
  virtual void DirtyParametersFromUI() {}
  // The default SendParameterValueFromUI calls neither this nor the matching end notice, so the
  // code making an edit has to bracket it.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
  virtual bool EditorResizeFromUI(int width, int height, bool needsPlatformResize);
  virtual void SendMidiMsgFromUI(const IMidiMsg& msg);
  virtual void SendSysexMsgFromUI(const ISysEx& msg);
  virtual void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data);
  virtual void DeferMidiMsg(const IMidiMsg& msg);
  virtual void DeferSysexMsg(const ISysEx& msg);
  // Changes the caller's two values in place and stores nothing; the new size takes effect here
  // only through SetEditorSize.
  virtual bool ConstrainEditorResize(int& width, int& height) const;
  virtual bool SerializeEditorState(IByteChunk& chunk) const;
  virtual int UnserializeEditorState(const IByteChunk& chunk, int startPos);
  virtual void SetScreenScale(float scale);

  // No parameter (nullptr) for an index outside the list.
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;
  // Signed, so that it compares directly with int indices, negative ones included.
  int NParams() const { return static_cast<int>(mParamList.size()); }

  int GetEditorWidth() const { return mViewWidth; }
  int GetEditorHeight() const { return mViewHeight; }
  int GetMinWidth() const { return mMinViewWidth; }
  int GetMaxWidth() const { return mMaxViewWidth; }
  int GetMinHeight() const { return mMinViewHeight; }
  int GetMaxHeight() const { return mMaxViewHeight; }
  void SetEditorSize(int width, int height);
  // Stores each pair in ascending order.
  void SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi);

protected:
  void SendAllParameterValuesFromDelegate();

  // Held by pointer, so an address returned by GetParam stays valid even if the vector moves its
  // storage.
  std::vector<std::unique_ptr<IParam>> mParamList;
  // Both sides are 0 until SetEditorSize is called, which is below the default minimum.
  int mViewWidth = 0;
  int mViewHeight = 0;
  // The limits are inclusive. The clamp in ConstrainEditorResize needs each minimum to be no
  // larger than its maximum, which SetSizeConstraints ensures by sorting each pair.
  int mMinViewWidth = 10;
  int mMaxViewWidth = 100000;
  int mMinViewHeight = 10;
  int mMaxViewHeight = 100000;
};
