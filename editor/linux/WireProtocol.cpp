/*
 * Encodes and decodes the frames exchanged with the helper: a four-byte length, a two-byte
 * operation, then the fields, with integers in little-endian order. WireWriter builds one frame,
 * FrameAssembler cuts a byte stream into bodies, and WireReader takes the fields from one body in
 * the order they were written. Errors stick: once refused, failed or broken, an object stays so.
 */
#include "WireProtocol.h"

#include "SchemeFiles.h"

#include <cstring>
#include <limits>

namespace
{
// Shifts make the result independent of the host's byte order: the 16-bit value 0x1234 becomes 34
// 12.
template <typename T> void PutLittleEndian(std::vector<uint8_t>& out, T value)
{
  for (size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

template <typename T> T GetLittleEndian(const uint8_t* bytes)
{
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}
} // namespace

WireWriter::WireWriter(WireOp op)
{
  // Placeholder for the length, which Frame fills in; the length does not count these four bytes.
  PutLittleEndian<uint32_t>(mBytes, 0);
  PutLittleEndian(mBytes, static_cast<uint16_t>(op));
}

WireWriter& WireWriter::U32(uint32_t value)
{
  uint8_t bytes[4];
  for (size_t i = 0; i < sizeof bytes; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  Append(bytes, sizeof bytes);
  return *this;
}

WireWriter& WireWriter::U64(uint64_t value)
{
  uint8_t bytes[8];
  for (size_t i = 0; i < sizeof bytes; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  Append(bytes, sizeof bytes);
  return *this;
}

WireWriter& WireWriter::F32(float value)
{
  uint32_t bits = 0;
  // Copies the bit pattern, not the number: 1.0f travels as 0x3F800000.
  std::memcpy(&bits, &value, sizeof bits);
  return U32(bits);
}

WireWriter& WireWriter::Bool(bool value)
{
  const uint8_t byte = value ? 1 : 0;
  Append(&byte, 1);
  return *this;
}

WireWriter& WireWriter::Str(const char* text)
{
  // Null is sent as empty text, and the reader cannot tell the two apart.
  return Text(text ? std::string_view(text) : std::string_view());
}

WireWriter& WireWriter::Str(const std::string& text)
{
  return Text(text);
}

WireWriter& WireWriter::Text(std::string_view text)
{
  if (text.size() > std::numeric_limits<uint32_t>::max())
  {
    Refuse();
    return *this;
  }
  U32(static_cast<uint32_t>(text.size()));
  Append(text.data(), text.size());
  return *this;
}

void WireWriter::Append(const void* bytes, size_t size)
{
  if (mRefused || !size) return;
  // Subtracting the body so far from the limit, rather than adding it to size, keeps a huge size
  // from wrapping around.
  if (size > FrameAssembler::kMaxFrameSize - (mBytes.size() - 4))
  {
    Refuse();
    return;
  }
  const auto* begin = static_cast<const uint8_t*>(bytes);
  mBytes.insert(mBytes.end(), begin, begin + size);
}

void WireWriter::Refuse()
{
  mRefused = true;
  // The swap frees the memory, which clear() would not have to do; Frame then returns an empty
  // vector.
  std::vector<uint8_t>().swap(mBytes);
}

const std::vector<uint8_t>& WireWriter::Frame()
{
  if (mRefused) return mBytes;
  const auto length = static_cast<uint32_t>(mBytes.size() - 4);
  for (size_t i = 0; i < 4; ++i)
    mBytes[i] = static_cast<uint8_t>(length >> (8 * i));
  return mBytes;
}

WireReader::WireReader(const uint8_t* body, size_t size) : mBody(body), mSize(size)
{
  uint8_t op[2];
  if (Take(op, 2)) mOp = static_cast<WireOp>(GetLittleEndian<uint16_t>(op));
}

bool WireReader::Take(void* out, size_t size)
{
  // mPos never passes mSize, so the subtraction cannot wrap.
  if (!mOk || mSize - mPos < size) return mOk = false;
  if (size) std::memcpy(out, mBody + mPos, size);
  mPos += size;
  return true;
}

bool WireReader::U32(uint32_t& value)
{
  uint8_t bytes[4];
  if (!Take(bytes, 4)) return false;
  value = GetLittleEndian<uint32_t>(bytes);
  return true;
}

bool WireReader::U64(uint64_t& value)
{
  uint8_t bytes[8];
  if (!Take(bytes, 8)) return false;
  value = GetLittleEndian<uint64_t>(bytes);
  return true;
}

bool WireReader::F32(float& value)
{
  uint32_t bits = 0;
  if (!U32(bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

bool WireReader::Bool(bool& value)
{
  uint8_t byte = 0;
  if (!Take(&byte, 1)) return false;
  // A byte other than 0 or 1 fails the reader instead of passing as true.
  if (byte > 1) return mOk = false;
  value = byte == 1;
  return true;
}

bool WireReader::Str(std::string& value)
{
  uint32_t size = 0;
  // The stated size is checked against the bytes left before anything is copied or allocated.
  if (!U32(size) || mSize - mPos < size) return mOk = false;
  value.assign(reinterpret_cast<const char*>(mBody + mPos), size);
  mPos += size;
  return true;
}

void FrameAssembler::Append(const uint8_t* bytes, size_t size)
{
  if (mBroken || !size) return;
  // Drop consumed bytes before growing, so the buffer stays near one frame long.
  if (mStart > 0 && mStart == mPending.size())
  {
    mPending.clear();
    mStart = 0;
  }
  else if (mStart > 65536)
  {
    mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(mStart));
    mStart = 0;
  }
  mPending.insert(mPending.end(), bytes, bytes + size);
}

bool FrameAssembler::Next(std::vector<uint8_t>& body)
{
  if (mBroken || mPending.size() - mStart < 4) return false;
  const uint32_t length = GetLittleEndian<uint32_t>(mPending.data() + mStart);
  // A body holds at least its two-byte operation. After a bad length the next frame boundary is
  // unknown, so the stream cannot be resumed.
  if (length < 2 || length > kMaxFrameSize)
  {
    mBroken = true;
    return false;
  }
  // A length of 10 needs 14 bytes in all; with 9 present nothing is consumed, and a later call
  // tries again.
  if (mPending.size() - mStart - 4 < length) return false;
  const auto begin = mPending.begin() + static_cast<std::ptrdiff_t>(mStart + 4);
  body.assign(begin, begin + length);
  mStart += 4 + length;
  return true;
}

WireWriter DestinationReply(uint32_t id, const std::string& absolutePath)
{
  WireWriter reply(WireOp::kDestinationReply);
  // An empty or relative path is sent as empty text.
  reply.U32(id).Str(!absolutePath.empty() && absolutePath[0] == '/' ? FileURLForPath(absolutePath)
                                                                    : std::string());
  return reply;
}
