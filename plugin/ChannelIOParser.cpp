#include "ChannelIOParser.h"

#include <algorithm>

namespace
{
constexpr int kNoNumber = 0;
constexpr int kOutOfRange = ChannelIO::kMaxChannelsPerBus + 1;

// Returns the next non-empty piece of text between separators and advances pos past it;
// empty when there is none.
std::string_view NextPiece(std::string_view text, char separator, size_t& pos)
{
  while (pos < text.size() && text[pos] == separator)
    ++pos;
  const size_t start = pos;
  while (pos < text.size() && text[pos] != separator)
    ++pos;
  return text.substr(start, pos - start);
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a bus token as "%d" would (blanks, sign, leading digits, rest ignored), except that
// any value outside 0..kMaxChannelsPerBus yields kOutOfRange instead of overflowing.
int ReadChannelCount(std::string_view token)
{
  if (token == "*") return IOConfig::kWildcardChannels;
  size_t i = 0;
  while (i < token.size() && IsSpace(token[i]))
    ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i >= token.size() || token[i] < '0' || token[i] > '9') return kNoNumber;
  int value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
  {
    value = value * 10 + (token[i] - '0');
    if (value > ChannelIO::kMaxChannelsPerBus) return kOutOfRange;
  }
  return negative && value != 0 ? kOutOfRange : value;
}

struct PartSums
{
  int channelSum = 0; // wildcards included, as the totals count them
  int realChannels = 0;
  int nBuses = 0;
};

// Adds the buses of one part to config; false when the part breaks a limit.
bool ReadPart(std::string_view part, ERoute direction, IOConfig& config, PartSums& sums)
{
  size_t pos = 0;
  for (std::string_view token = NextPiece(part, '.', pos); !token.empty();
       token = NextPiece(part, '.', pos))
  {
    const int n = ReadChannelCount(token);
    if (n == kOutOfRange) return false;
    if (n == 0) continue;
    sums.channelSum += n;
    if (n > 0) sums.realChannels += n;
    if (++sums.nBuses > ChannelIO::kMaxBusesPerDirection ||
        sums.realChannels > ChannelIO::kMaxChannelsPerDirection)
      return false;
    config.AddBus(direction, n);
  }
  return true;
}
} // namespace

int ChannelIO::Parse(std::string_view text, std::vector<IOConfig>& configs, ChannelIOTotals& totals)
{
  totals = ChannelIOTotals{};
  int nParsed = 0;
  size_t layoutPos = 0;
  for (std::string_view layout = NextPiece(text, ' ', layoutPos);
       !layout.empty() && nParsed < kMaxLayouts; layout = NextPiece(text, ' ', layoutPos))
  {
    size_t partPos = 0;
    const std::string_view inputPart = NextPiece(layout, '-', partPos);
    const std::string_view outputPart = NextPiece(layout, '-', partPos);
    if (outputPart.empty()) continue;

    IOConfig config;
    PartSums in;
    PartSums out;
    if (!ReadPart(inputPart, kInput, config, in) || !ReadPart(outputPart, kOutput, config, out))
      continue;

    totals.nInputChannels = std::max(totals.nInputChannels, in.channelSum);
    totals.nOutputChannels = std::max(totals.nOutputChannels, out.channelSum);
    totals.nInputBuses = std::max(totals.nInputBuses, in.nBuses);
    totals.nOutputBuses = std::max(totals.nOutputBuses, out.nBuses);
    configs.push_back(std::move(config));
    ++nParsed;
  }
  return nParsed;
}
