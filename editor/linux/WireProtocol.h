#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Messages between the plug-in and its web view helper process over a stream socket. A
// frame is a 32-bit little-endian length (of everything after it), a 16-bit operation code
// and the operation's fields: integers little-endian, floats as their IEEE bits, strings
// as a 32-bit length and the bytes. Nothing in a frame depends on the process locale.
enum class WireOp : uint16_t
{
  // plug-in -> helper
  kOpen = 1,          // u32 window, f32 x y w h, bool opaque, bool devTools, str scheme,
                      // u32 n, n x (bool atDocumentStart, str source),
                      // str pageStartScript: as kPageStartScript, for the first load
  kClose,             // -
  kHide,              // bool hide
  kLoadHTML,          // str html
  kLoadURL,           // str url
  kLoadPage,          // str url, str webRoot: a page served by the scheme from webRoot
  kReload,            // -
  kEvaluate,          // u32 id, bool wantsResult, str script
  kEnableInteraction, // bool enable
  kSetBounds,         // f32 x y w h scale
  kPolicyReply,       // u32 id, u32 WirePolicy
  kDestinationReply,  // u32 id, str file URI; empty: cancel the download
  kPing,              // u32 sequence
  kPageStartScript,   // str source: run once at document end by the page the next load
                      // brings; sent just before that load
         // helper -> plug-in
  kClosed = 100,     // -
  kLoadFinished,     // -
  kMessage,          // str json
  kScriptResult,     // u32 id, bool hasText, str text
  kScriptError,      // u32 id, str text
  kAskNavigation,    // u32 id, str url
  kAskResponse,      // u32 id, str url, str mimeType
  kAskDestination,   // u32 id, str suggestedFileName
  kDownloadProgress, // u64 bytes received in this step
  kDownloadFinished, // -
  kDownloadFailed,   // -
  kPong,             // u32 sequence
  kLoadFailed,       // -: a load ended, or a navigation was refused, without a page
};

enum class WirePolicy : uint32_t
{
  kCancel = 0,
  kAllow = 1,
  kDownload = 2,
};

// Builds one frame. A frame that would not fit the reader's limit (FrameAssembler), or a
// string too long for its length field, is refused: Frame() is then empty and nothing may
// be sent for it.
class WireWriter
{
public:
  explicit WireWriter(WireOp op);

  WireWriter& U32(uint32_t value);
  WireWriter& U64(uint64_t value);
  WireWriter& F32(float value);
  WireWriter& Bool(bool value);
  WireWriter& Str(const char* text);
  WireWriter& Str(const std::string& text);

  // The finished frame, length prefix included; empty when refused.
  const std::vector<uint8_t>& Frame();
  bool Refused() const { return mRefused; }

private:
  WireWriter& Text(std::string_view text);
  void Append(const void* bytes, size_t size);
  void Refuse();
  std::vector<uint8_t> mBytes;
  bool mRefused = false;
};

// The reply to kAskDestination: the file URI of an absolute local path, or the empty URI that
// cancels the download when there is no such path.
WireWriter DestinationReply(uint32_t id, const std::string& absolutePath);

// Reads the fields of one frame body (after the length). Every read fails once the body
// is exhausted or malformed, so a caller checks only the last result or Ok().
class WireReader
{
public:
  WireReader(const uint8_t* body, size_t size);

  WireOp Op() const { return mOp; }
  bool U32(uint32_t& value);
  bool U64(uint64_t& value);
  bool F32(float& value);
  bool Bool(bool& value);
  bool Str(std::string& value);
  bool Ok() const { return mOk; }
  // All fields consumed and none malformed.
  bool AtEnd() const { return mOk && mPos == mSize; }

private:
  bool Take(void* out, size_t size);

  const uint8_t* mBody;
  size_t mSize;
  size_t mPos = 0;
  bool mOk = true;
  WireOp mOp{};
};

// Collects bytes as they arrive from the socket and hands out complete frame bodies.
class FrameAssembler
{
public:
  static constexpr uint32_t kMaxFrameSize = 32u << 20;

  void Append(const uint8_t* bytes, size_t size);
  // The next complete body (operation code and fields) or false when none is complete.
  // A length below two bytes or above kMaxFrameSize makes the stream broken for good.
  bool Next(std::vector<uint8_t>& body);
  bool IsBroken() const { return mBroken; }

private:
  std::vector<uint8_t> mPending;
  size_t mStart = 0;
  bool mBroken = false;
};
