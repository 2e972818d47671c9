/*
 * Carries messages between a web page and the plug-in, as JSON in one direction and short script
 * calls in the other. Page text enters at OnMessageFromWebView, is parsed, and is routed by its
 * "msg" member to a FromUI or key call. The FromDelegate methods format a call into a TextBuffer
 * and pass it to SendScript, which applies mMaxScriptLength. OpenWindow creates the helper window
 * first because the web view opens inside its handle. The parameter descriptions go out once the
 * page content has loaded.
 */
#include "WebViewEditorDelegate.h"

#include "Base64.h"
#include "KeyConversion.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;

namespace
{
// Integer members accept any number (fractions cut toward zero) and booleans.
bool ReadInteger(const json& message, const char* key, int64_t& out)
{
  const auto it = message.find(key);
  if (it == message.end()) return false;
  if (it->is_boolean())
    out = it->get<bool>() ? 1 : 0;
  else if (it->is_number_integer())
    out = it->get<int64_t>();
  else if (it->is_number_unsigned())
    out = static_cast<int64_t>(it->get<uint64_t>());
  else if (it->is_number_float())
  {
    // Cuts -1.7 to -1. The range test below is written in negated form so that NaN, for which both
    // comparisons are false, is refused too.
    const double value = std::trunc(it->get<double>());
    // Outside int64 the conversion has no defined result: treat as unreadable.
    if (!(value >= -9.2e18 && value <= 9.2e18)) return false;
    out = static_cast<int64_t>(value);
  }
  else
    return false;
  return true;
}

bool ReadInt(const json& message, const char* key, int& out)
{
  int64_t wide = 0;
  if (!ReadInteger(message, key, wide)) return false;
  // Keeps the low 32 bits instead of refusing large numbers, so 4294967295 reads as -1.
  out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  return true;
}

bool ReadBool(const json& message, const char* key, bool& out)
{
  const auto it = message.find(key);
  if (it == message.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

const std::string* ReadString(const json& message, const char* key)
{
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

// Works from the text length and the trailing '=' signs alone, without decoding: "TWE=" gives 3 *
// 4 / 4 - 1 = 2 bytes, and "TQ==" gives 3 - 2 = 1.
size_t DecodedSize(const std::string& text)
{
  const size_t length = text.size();
  size_t fill = 0;
  if (length >= 2 && text[length - 2] == '=')
    fill = 2;
  else if (length >= 1 && text[length - 1] == '=')
    fill = 1;
  const size_t size = 3 * length / 4;
  return size > fill ? size - fill : 0;
}
} // namespace

WebViewEditorDelegate::WebViewEditorDelegate(int nParams)
    : IEditorDelegate(nParams), IWebView(true, false, "")
{
}

WebViewEditorDelegate::~WebViewEditorDelegate()
{
  // The web view sits in the helper's window, so it is closed before the helper is released.
  WebViewEditorDelegate::CloseWindow();
  mHelper.reset();
}

// The editor-init function runs twice: once when the web view is ready (before the helper
// is in the parent) and once after attachment. The host's view calls reach here directly,
// so a failure gives no editor (nullptr) instead of an exception thrown into the host.
void* WebViewEditorDelegate::OpenWindow(void* parent)
{
  try
  {
    auto helper = CreateHelperWindow(mViewWidth, mViewHeight);
    if (!helper) return nullptr;
    // The helper stays in the local variable during this call. If the view reports ready from
    // inside it, as the headless one does, the init function runs before mHelper holds the new
    // window.
    OpenWebView(helper->GetHandle(), 0.f, 0.f, static_cast<float>(mViewWidth),
                static_cast<float>(mViewHeight), 1.f);
    mHelper = std::move(helper);
    if (parent) mHelper->AttachToParent(parent);
    RunEditorInit();
    return mHelper->GetHandle();
  }
  catch (...)
  {
    CloseWindow();
    mHelper.reset();
    return nullptr;
  }
}

// The destructor calls this, and an exception leaving a destructor would end the process, so none
// may pass. mHelper is left alone; the callers that need it gone reset it themselves.
void WebViewEditorDelegate::CloseWindow()
{
  try
  {
    CloseWebView();
  }
  catch (...)
  {
  }
}

void WebViewEditorDelegate::ResizeWebViewAndHelper(float width, float height)
{
  // There is no helper before a successful OpenWindow, but the web view still gets its bounds.
  // These start at 0, 0 because they are relative to the helper.
  if (mHelper) mHelper->SetFrame(static_cast<int>(width), static_cast<int>(height));
  SetWebViewBounds(0.f, 0.f, width, height, 1.f);
}

// The parent has already changed size here, so false is passed on to keep the host from being
// asked again; Resize passes true.
void WebViewEditorDelegate::OnParentWindowResize(int width, int height)
{
  try
  {
    ResizeWebViewAndHelper(static_cast<float>(width), static_cast<float>(height));
    EditorResizeFromUI(width, height, false);
  }
  catch (...)
  {
  }
}

void WebViewEditorDelegate::Resize(int width, int height)
{
  ResizeWebViewAndHelper(static_cast<float>(width), static_cast<float>(height));
  EditorResizeFromUI(width, height, true);
}

void WebViewEditorDelegate::OnWebViewReady()
{
  RunEditorInit();
}

void WebViewEditorDelegate::RunEditorInit()
{
  // Calling an empty std::function throws, which OpenWindow would turn into a failed open.
  if (mEditorInit) mEditorInit();
}

// A message that cannot be handled (malformed, or memory running out while it is decoded)
// is dropped without a report.
void WebViewEditorDelegate::OnMessageFromWebView(const char* text)
{
  try
  {
    HandleMessageFromWebView(text);
  }
  catch (...)
  {
  }
}

void WebViewEditorDelegate::HandleMessageFromWebView(const char* text)
{
  if (!text) return;
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // line filters out along with arrays and plain values.
  const json message = json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  const std::string* kind = ReadString(message, "msg");
  if (!kind) return;

  // The range is checked on the 64-bit value before narrowing. Through ReadInt, 4294967296 would
  // wrap to 0 and address the first parameter.
  const auto readParamIdx = [&](int& paramIdx)
  {
    int64_t wide = 0;
    if (!ReadInteger(message, "paramIdx", wide) || wide < 0 || wide >= NParams()) return false;
    paramIdx = static_cast<int>(wide);
    return true;
  };

  if (*kind == "SPVFUI")
  {
    int paramIdx = 0;
    const auto value = message.find("value");
    if (readParamIdx(paramIdx) && value != message.end() && value->is_number())
      SendParameterValueFromUI(paramIdx, value->get<double>());
  }
  else if (*kind == "BPCFUI" || *kind == "EPCFUI")
  {
    int paramIdx = 0;
    if (!readParamIdx(paramIdx)) return;
    if (*kind == "BPCFUI")
      BeginInformHostOfParamChangeFromUI(paramIdx);
    else
      EndInformHostOfParamChangeFromUI(paramIdx);
  }
  else if (*kind == "SAMFUI")
  {
    int msgTag = 0;
    int ctrlTag = 0;
    // Both tags are required, but they are not range-checked as paramIdx is; negative tags pass.
    if (!ReadInt(message, "msgTag", msgTag) || !ReadInt(message, "ctrlTag", ctrlTag)) return;
    if (const std::string* data = ReadString(message, "data"))
    {
      std::vector<uint8_t> bytes(DecodedSize(*data), 0);
      Base64Decode(*data, bytes.data(), static_cast<int>(bytes.size()));
      // An empty "data" string ends in the same call as a message without the member: size 0 and a
      // null pointer.
      SendArbitraryMsgFromUI(msgTag, ctrlTag, static_cast<int>(bytes.size()),
                             bytes.empty() ? nullptr : bytes.data());
    }
    else
      SendArbitraryMsgFromUI(msgTag, ctrlTag, 0, nullptr);
  }
  else if (*kind == "SMMFUI")
  {
    int64_t status = 0, data1 = 0, data2 = 0;
    if (!ReadInteger(message, "statusByte", status) || !ReadInteger(message, "dataByte1", data1) ||
        !ReadInteger(message, "dataByte2", data2))
      return;
    IMidiMsg msg;
    msg.mOffset = 0;
    // Only the low byte of each number is kept, so a status of 400 becomes 144.
    msg.mStatus = static_cast<uint8_t>(status & 0xFF);
    msg.mData1 = static_cast<uint8_t>(data1 & 0xFF);
    msg.mData2 = static_cast<uint8_t>(data2 & 0xFF);
    SendMidiMsgFromUI(msg);
  }
  else if (*kind == "SKPFUI")
  {
    int keyCode = 0;
    bool shift = false, control = false, alt = false, isUp = false;
    const std::string* utf8 = ReadString(message, "utf8");
    // Each member must be present, and the flags must be real booleans, since ReadBool does not
    // take 0 or 1. One missing member drops the whole key event.
    if (!ReadInt(message, "keyCode", keyCode) || !utf8 || !ReadBool(message, "S", shift) ||
        !ReadBool(message, "C", control) || !ReadBool(message, "A", alt) ||
        !ReadBool(message, "isUp", isUp))
      return;
    // A negative keyCode turns into a huge unsigned number, which matches no range in
    // DOMKeyToVirtualKey and yields virtual key 0.
    const IKeyPress key =
        ConvertToIKeyPress(static_cast<unsigned>(keyCode), utf8->c_str(), shift, control, alt);
    if (isUp)
      OnKeyUp(key);
    else
      OnKeyDown(key);
  }
}

void WebViewEditorDelegate::SendScript(const TextBuffer& script)
{
  // Only an over-long script is copied; otherwise the buffer is passed on as it is.
  if (script.GetLength() > mMaxScriptLength)
  {
    TextBuffer cut;
    cut.Set(script.Get(), mMaxScriptLength);
    EvaluateJavaScript(cut.Get());
  }
  else
    EvaluateJavaScript(script.Get());
}

void WebViewEditorDelegate::ParameterValueScript(TextBuffer& script, int paramIdx,
                                                 double normalizedValue) const
{
  // Parameter 3 at one half becomes "SPVFD(3, 0.500000)". Single updates and the page start script
  // both use this text, so a format change reaches both.
  script.SetFormatted(mMaxScriptLength, "SPVFD(%i, %f)", paramIdx, normalizedValue);
}

void WebViewEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value,
                                                           bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param) return;
  // The page is sent normalized values only, so a plain value is converted by the parameter
  // itself.
  if (!normalized) value = param->ToNormalized(value);
  TextBuffer script;
  ParameterValueScript(script, paramIdx, value);
  SendScript(script);
}

void WebViewEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  TextBuffer script;
  script.SetFormatted(mMaxScriptLength, "SCVFD(%i, %f)", ctrlTag, normalizedValue);
  SendScript(script);
}

void WebViewEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize,
                                                       const void* data)
{
  TextBuffer base64;
  if (dataSize > 0 && data) Base64Encode(static_cast<const uint8_t*>(data), dataSize, base64);
  TextBuffer script;
  // The size sent here is the raw byte count, unlike in ArbitraryMsgScript: three bytes are
  // announced as 3 with four base64 characters. A negative size is sent as 0.
  script.SetFormatted(mMaxScriptLength, "SCMFD(%i, %i, %i, '%s')", ctrlTag, msgTag,
                      dataSize > 0 ? dataSize : 0, base64.Get());
  SendScript(script);
}

void WebViewEditorDelegate::ArbitraryMsgScript(TextBuffer& script, int msgTag, int dataSize,
                                               const void* data) const
{
  TextBuffer base64;
  int bufferSize = 0;
  if (dataSize > 0 && data)
  {
    Base64Encode(static_cast<const uint8_t*>(data), dataSize, base64);
    // Counts the base64 text plus one, not the raw bytes: three bytes encode to four characters
    // and are announced as 5. Without data the size is 0 and the quotes stay empty.
    bufferSize = base64.GetLength() + 1;
  }
  script.SetFormatted(mMaxScriptLength, "SAMFD(%i, %i, '%s')", msgTag, bufferSize, base64.Get());
}

void WebViewEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
  TextBuffer script;
  ArbitraryMsgScript(script, msgTag, dataSize, data);
  SendScript(script);
}

void WebViewEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  TextBuffer script;
  // The message offset is not passed on; the page gets just the three bytes, for example
  // "SMMFD(144, 60, 100)".
  script.SetFormatted(mMaxScriptLength, "SMMFD(%i, %i, %i)", static_cast<int>(msg.mStatus),
                      static_cast<int>(msg.mData1), static_cast<int>(msg.mData2));
  SendScript(script);
}

namespace
{
// False when the document is not valid UTF-8.
bool DumpJSON(const json& document, std::string& text)
{
  try
  {
    text = document.dump();
    return true;
  }
  catch (const json::exception&)
  {
    return false;
  }
}
} // namespace

void WebViewEditorDelegate::SendJSONFromDelegate(const json& document)
{
  std::string text;
  if (!DumpJSON(document, text)) return;
  // JSON travels as an arbitrary message with tag -1. Its base64 form contains no quotes, so the
  // document cannot end the quoted argument early.
  SendArbitraryMsgFromDelegate(-1, static_cast<int>(text.size()), text.data());
}

// The two steps have separate try blocks so that a failure while sending the descriptions does not
// keep OnUIOpen from running.
void WebViewEditorDelegate::OnWebContentLoaded()
{
  try
  {
    SendParameterDescriptions();
  }
  catch (...)
  {
  }
  try
  {
    OnUIOpen();
  }
  catch (...)
  {
  }
}

// Builds {"id": "params", "params": [...]} with the elements in parameter index order. On false
// the document holds just the id, so callers must not send it.
bool WebViewEditorDelegate::ParameterDescriptions(json& document) const
{
  document = json::object();
  document["id"] = "params";
  json params = json::array();
  for (int i = 0; i < NParams(); ++i)
  {
    TextBuffer description;
    GetParam(i)->GetJSON(description, i);
    json element = json::parse(description.Str(), nullptr, false);
    if (element.is_discarded()) return false;
    params.push_back(std::move(element));
  }
  document["params"] = std::move(params);
  return true;
}

void WebViewEditorDelegate::SendParameterDescriptions()
{
  json document;
  if (ParameterDescriptions(document)) SendJSONFromDelegate(document);
}

// The parameter document and every value, as OnWebContentLoaded sends them; nothing when the
// whole would not fit in one script, since a cut script would not run at all.
void WebViewEditorDelegate::GetPageStartScript(TextBuffer& script)
{
  // Cleared first, so each early return below leaves an empty script rather than the caller's old
  // text.
  script.Set("");
  try
  {
    json document;
    std::string text;
    if (!ParameterDescriptions(document) || !DumpJSON(document, text)) return;
    TextBuffer part;
    ArbitraryMsgScript(part, -1, static_cast<int>(text.size()), text.data());
    std::string whole = part.Str();
    for (int i = 0; i < NParams(); ++i)
    {
      ParameterValueScript(part, i, GetParam(i)->GetNormalized());
      // The separator makes each call its own statement, so the document and all values run in one
      // evaluation, with the document first.
      whole.append(";\n").append(part.Str());
    }
    // Base64 turns 6144 bytes into 8192 characters, so at the default limit a document of that
    // size leaves no room even without the values.
    if (static_cast<int>(whole.size()) < mMaxScriptLength) script.Set(whole.c_str());
  }
  catch (...)
  {
    script.Set("");
  }
}
