/*
 * Checks encoding and bounded decoding against fixed texts, among them inputs that are cut short,
 * broken or null.
 */
#include "Base64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Base64, EncodesTheStandardTestVectors)
{
  const std::pair<std::string, std::string> vectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
  };
  for (const auto& [plain, encoded] : vectors)
  {
    EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), encoded);
    // The buffer is four bytes longer than the capacity given to the decoder, so the 0xAA right
    // behind the payload shows an overrun.
    std::vector<uint8_t> decoded(plain.size() + 4, 0xAA);
    const size_t n = Base64DecodeInto(encoded.data(), encoded.size(), decoded.data(), plain.size());
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + static_cast<long>(n)), plain);
    EXPECT_EQ(decoded[plain.size()], 0xAA) << "wrote past the buffer for " << encoded;
  }
}

TEST(Base64, DecodingStopsAtForeignCharactersAndAtTheBufferEnd)
{
  uint8_t out[8] = {};
  // Y and W carry 12 bits: one whole byte, 'a', and four spare bits, which are dropped at the '*'.
  EXPECT_EQ(Base64DecodeInto("YW*j", 4, out, sizeof out), 1u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(Base64DecodeInto("YWJjZGVm", 8, out, 2), 2u);
  EXPECT_EQ(Base64DecodeInto("YWJj", 2, out, sizeof out), 1u) << "reads only textLength chars";
  EXPECT_EQ(Base64DecodeInto(nullptr, 4, out, sizeof out), 0u);
}
