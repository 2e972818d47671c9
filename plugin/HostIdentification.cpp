/*
 * Turns the name a host application reports into an EHost value, then answers questions about
 * host-specific behaviour from that value. LookUpHost works on char strings, so a UTF-16 name
 * first goes through HostNameFromUTF16, which decodes one code point at a time and re-encodes it
 * as UTF-8. The lookup searches a lower-cased copy of the name for the keys in kHostKeys. Apart
 * from the constant table no state is kept here; the caller stores the result.
 */
#include "HostIdentification.h"

#include "TextBuffer.h"

#include <cstring>

// Keys match anywhere in the name, so a key that contains another must stand before it: with
// "wavelab" ahead of "wavelab elements", the second entry could never be reached. Keys must be
// written in lower case, because only the host name is lowered before the search.
const HostKey kHostKeys[] = {
    {"reaper", kHostReaper},
    {"protools", kHostProTools},
    {"cubase", kHostCubase},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk},
    {"vegas", kHostVegas},
    {"fruity", kHostFL},
    {"samplitude", kHostSamplitude},
    {"live", kHostAbletonLive},
    {"tracktion", kHostTracktion},
    {"ntracks", kHostNTracks},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVSTManLib},
    {"aulab", kHostAULab},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"bias", kHostBias},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"garageband", kHostGarageBand},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"ardour", kHostArdour},
    {"renoise", kHostRenoise},
    {"openmpt", kHostOpenMPT},
    {"wavelab elements", kHostWaveLabElements},
    {"wavelab", kHostWaveLab},
    {"twistedwave", kHostTwistedWave},
    {"bitwig studio", kHostBitwig},
    {"reason", kHostReason},
    {"gwvst", kHostGWVST},
    {"waveform", kHostWaveform},
    {"audacity", kHostAudacity},
    {"acoustica", kHostAcoustica},
    {"plugindoctor", kHostPluginDoctor},
    {"izotope rx", kHostIZotopeRX},
    {"savihost", kHostSAVIHost},
    {"blue cat's vst host", kHostBlueCat},
    {"mixbus", kHostMixbus},
    {"standalone", kHostStandalone},
    {"www", kHostWWW},
};

const size_t kNumHostKeys = sizeof(kHostKeys) / sizeof(kHostKeys[0]);

EHost LookUpHost(const char* hostName)
{
  if (!hostName) return kHostUnknown;

  char lower[kMaxHostNameLength + 1];
  size_t length = 0;
  // The bound is one less than the array size, which leaves room for the terminating zero that
  // strstr needs.
  for (; length < kMaxHostNameLength && hostName[length]; ++length)
  {
    const char c = hostName[length];
    lower[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[length] = '\0';

  for (size_t i = 0; i < kNumHostKeys; ++i)
  {
    if (std::strstr(lower, kHostKeys[i].key)) return kHostKeys[i].host;
  }
  return kHostUnknown;
}

int PackHostVersion(int major, int minor, int patch)
{
  // Version 5.12.3 gives 327680 + 3072 + 3 = 330755. Packed numbers compare in version order as
  // long as minor and patch stay within 0 to 255; a larger value would carry into the field above.
  return (major << 16) + (minor << 8) + patch;
}

namespace
{
// Code point of the character at name[i], and the number of code units it takes.
char32_t DecodeUTF16(const char16_t* name, size_t i, size_t& units)
{
  const char16_t unit = name[i];
  units = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF)
  {
    // This read stays inside the string: name[i] is not zero, so the next unit is at worst the
    // terminator, which fails the range test and yields U+FFFD.
    const char16_t next = name[i + 1];
    if (next >= 0xDC00 && next <= 0xDFFF)
    {
      units = 2;
      // Each surrogate carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00);
    }
    return 0xFFFD;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) return 0xFFFD;
  return unit;
}

// Writes one to four bytes without a terminator and returns their number, so out needs room for
// four. U+00E9 becomes C3 A9.
int EncodeUTF8(char32_t c, char* out)
{
  if (c < 0x80)
  {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800)
  {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000)
  {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}
} // namespace

void HostNameFromUTF16(const char16_t* name, TextBuffer& result, int maxBytes)
{
  result.Clear();
  if (!name) return;
  int written = 0;
  for (size_t i = 0; name[i];)
  {
    size_t units = 0;
    const char32_t c = DecodeUTF16(name, i, units);
    // Four bytes at most are written, so the fifth stays zero and ends the string passed to
    // Append.
    char bytes[5] = {};
    const int n = EncodeUTF8(c, bytes);
    // Stops at the first character that does not fit, even if a shorter one follows. With maxBytes
    // 4, three ASCII letters and then U+00E9 give 3 + 2 = 5, so the result keeps three bytes.
    if (written + n > maxBytes) break;
    result.Append(bytes);
    written += n;
    i += units;
  }
}

bool HostAcceptsEveryBusArrangement(int host)
{
  return host == kHostArdour || host == kHostMixbus;
}

bool HostStateReadContinuesAfterError(int host)
{
  return host == kHostWaveLab;
}

bool HostPassesOnlySpaceKeyToEditor(int host)
{
  return host == kHostReaper;
}
