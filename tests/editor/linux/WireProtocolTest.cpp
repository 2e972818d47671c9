/*
 * Checks the framed byte format from both ends: a writer builds a frame, an assembler cuts the
 * incoming stream back into bodies, and a reader takes the fields out in the order they were
 * written. A frame is a four-byte length followed by a body, which starts with a two-byte
 * operation code. The tests also cover damaged bodies, size limits on both sides and the reply
 * that names a download's destination.
 */
#include "WireProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Drops the length prefix, as the assembler does before handing out a body. The frame must hold at
// least four bytes, so a refused writer's empty frame must not come here.
std::vector<uint8_t> Body(const std::vector<uint8_t>& frame)
{
  return std::vector<uint8_t>(frame.begin() + 4, frame.end());
}

TEST(WireProtocol, FieldsRoundTripInOrder)
{
  WireWriter writer(WireOp::kSetBounds);
  // A C string ends at its first null byte, while a std::string keeps the nulls inside it. A null
  // pointer is written as an empty string.
  writer.U32(0xDEADBEEF)
      .U64(1ull << 40)
      .F32(-0.5f)
      .F32(std::numeric_limits<float>::infinity())
      .Bool(true)
      .Str("text with \0 cut")
      .Str(std::string("a\0b", 3))
      .Str(nullptr);
  const std::vector<uint8_t> frame = writer.Frame();
  // The length is little-endian and does not count its own four bytes. The top byte is widened to
  // unsigned first, since shifting a large one as an int would run into the sign bit.
  const uint32_t length =
      frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24;
  ASSERT_EQ(length, frame.size() - 4);

  const std::vector<uint8_t> body = Body(frame);
  WireReader reader(body.data(), body.size());
  EXPECT_EQ(reader.Op(), WireOp::kSetBounds);
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  float a = 0, b = 0;
  bool flag = false;
  std::string s1, s2, s3;
  // The && chain fixes the order of the reads and stops at the first failure.
  ASSERT_TRUE(reader.U32(u32) && reader.U64(u64) && reader.F32(a) && reader.F32(b) &&
              reader.Bool(flag) && reader.Str(s1) && reader.Str(s2) && reader.Str(s3));
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(u64, 1ull << 40);
  EXPECT_EQ(a, -0.5f);
  EXPECT_TRUE(std::isinf(b));
  EXPECT_TRUE(flag);
  EXPECT_EQ(s1, "text with ");
  EXPECT_EQ(s2, std::string("a\0b", 3));
  EXPECT_EQ(s3, "");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(WireProtocol, MalformedBodiesFailWithoutReadingPastTheEnd)
{
  WireWriter writer(WireOp::kMessage);
  writer.Str("hello");
  // Two bytes of operation code, four of string length and five of text make 11, so the cuts run
  // from 0 to 10. The first two are too short even for the operation code.
  std::vector<uint8_t> body = Body(writer.Frame());

  // Every truncation fails; none reads beyond the buffer.
  for (size_t cut = 0; cut < body.size(); ++cut)
  {
    WireReader reader(body.data(), cut);
    std::string text;
    EXPECT_FALSE(reader.Str(text)) << cut;
    EXPECT_FALSE(reader.Ok());
  }
  // A string length larger than the rest.
  body[2] = 0xFF;
  // Byte 2 is the first of the string's length field; the changed length claims far more than the
  // five bytes that follow.
  WireReader huge(body.data(), body.size());
  std::string text;
  EXPECT_FALSE(huge.Str(text));
  // A boolean byte other than 0 or 1, and extra bytes after the fields.
  WireWriter flagWriter(WireOp::kHide);
  flagWriter.Bool(true);
  std::vector<uint8_t> flagBody = Body(flagWriter.Frame());
  // The flag is the byte right after the operation code.
  flagBody[2] = 7;
  WireReader badFlag(flagBody.data(), flagBody.size());
  bool flag = false;
  EXPECT_FALSE(badFlag.Bool(flag));
  flagBody[2] = 1;
  flagBody.push_back(0);
  WireReader extra(flagBody.data(), flagBody.size());
  // Surplus bytes do not make a field read fail, so a caller that wants an exact body must check
  // AtEnd too.
  EXPECT_TRUE(extra.Bool(flag));
  EXPECT_FALSE(extra.AtEnd());
}

TEST(WireProtocol, AssemblerSplitsAStreamAtAnyBoundary)
{
  // The texts hold 0, 1000 and 2000 bytes and each frame adds 14 more, so the stream is 14 + 1014
  // + 2014 = 3042 bytes long.
  std::vector<uint8_t> stream;
  for (int i = 0; i < 3; ++i)
  {
    WireWriter writer(WireOp::kPong);
    writer.U32(static_cast<uint32_t>(i)).Str(std::string(static_cast<size_t>(i) * 1000, 'x'));
    const auto& frame = writer.Frame();
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  // Chunks of 1 and 3 split even the length prefix, and 4096 exceeds the whole stream.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, stream.size()})
  {
    FrameAssembler assembler;
    std::vector<uint32_t> seen;
    for (size_t pos = 0; pos < stream.size(); pos += chunk)
    {
      // The last chunk may be short: with chunks of 7, four bytes remain after 3038.
      assembler.Append(stream.data() + pos, std::min(chunk, stream.size() - pos));
      std::vector<uint8_t> body;
      // One append can complete several frames, so the assembler is drained until it has no whole
      // frame left.
      while (assembler.Next(body))
      {
        WireReader reader(body.data(), body.size());
        uint32_t sequence = 0;
        std::string padding;
        ASSERT_TRUE(reader.U32(sequence) && reader.Str(padding) && reader.AtEnd());
        EXPECT_EQ(padding.size(), sequence * 1000u);
        seen.push_back(sequence);
      }
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2})) << "chunk " << chunk;
    EXPECT_FALSE(assembler.IsBroken());
  }
}

TEST(WireProtocol, AssemblerRefusesImpossibleLengths)
{
  // Lengths 0 and 1 cannot hold the operation code, and the third is one over the limit. The
  // header alone settles it, before a byte of the body arrives.
  for (uint32_t length : {0u, 1u, FrameAssembler::kMaxFrameSize + 1})
  {
    FrameAssembler assembler;
    const uint8_t header[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 24)};
    assembler.Append(header, 4);
    std::vector<uint8_t> body;
    EXPECT_FALSE(assembler.Next(body));
    EXPECT_TRUE(assembler.IsBroken()) << length;
  }
}

TEST(WireProtocol, FramesTheReaderWouldRefuseAreNeverMade)
{
  // Operation code and string length come before the text.
  const size_t largestText = FrameAssembler::kMaxFrameSize - 6;
  {
    // The body comes to exactly kMaxFrameSize, which is still allowed; the length prefix does not
    // count towards the limit.
    WireWriter writer(WireOp::kLoadHTML);
    writer.Str(std::string(largestText, 'p'));
    ASSERT_FALSE(writer.Refused());
    FrameAssembler assembler;
    assembler.Append(writer.Frame().data(), writer.Frame().size());
    std::vector<uint8_t> body;
    ASSERT_TRUE(assembler.Next(body));
    WireReader reader(body.data(), body.size());
    std::string html;
    EXPECT_TRUE(reader.Str(html) && reader.AtEnd());
    EXPECT_EQ(html.size(), largestText);
  }
  {
    WireWriter writer(WireOp::kLoadHTML);
    writer.Str(std::string(largestText + 1, 'p'));
    EXPECT_TRUE(writer.Refused());
    EXPECT_TRUE(writer.Frame().empty());
  }
  {
    // The limit counts every field; what follows a refusal changes nothing.
    WireWriter writer(WireOp::kEvaluate);
    // Operation code 2, number 4, flag 1, string length 4 and text kMaxFrameSize - 10 add up to
    // one byte over the limit.
    writer.U32(1).Bool(true).Str(std::string(largestText - 4, 's'));
    EXPECT_TRUE(writer.Refused());
    // These fields would fit by themselves, but a refusal is final for the writer.
    writer.U32(2).Str("more");
    EXPECT_TRUE(writer.Refused());
    EXPECT_TRUE(writer.Frame().empty());
  }
}

TEST(WireProtocol, DownloadDestinationWithoutAnAbsolutePathCancels)
{
  struct Case
  {
    const char* path;
    const char* uri;
  };
  // A space is escaped as %20 in the URI. A relative path gives the same empty URI as no path at
  // all.
  const Case cases[] = {
      {"/tmp/ABC/preset file.zip", "file:///tmp/ABC/preset%20file.zip"},
      {"", ""},
      {"preset.zip", ""},
  };
  for (const Case& c : cases)
  {
    WireWriter reply = DestinationReply(9, c.path);
    const std::vector<uint8_t> body = Body(reply.Frame());
    WireReader reader(body.data(), body.size());
    uint32_t id = 0;
    std::string uri;
    EXPECT_EQ(reader.Op(), WireOp::kDestinationReply);
    ASSERT_TRUE(reader.U32(id) && reader.Str(uri) && reader.AtEnd()) << c.path;
    // The id comes back on a cancel too, so the reply can still be matched to its request.
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(uri, c.uri) << c.path;
  }
}
} // namespace
