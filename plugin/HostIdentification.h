#pragma once

#include <cstddef>

class TextBuffer;

// Host identity. The numbers are fixed: they are not in the order the names are tested.
enum EHost
{
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostCakewalk = 5,
  kHostVegas = 6,
  kHostFL = 7,
  kHostSamplitude = 8,
  kHostAbletonLive = 9,
  kHostTracktion = 10,
  kHostNTracks = 11,
  kHostMelodyne = 12,
  kHostVSTManLib = 13,
  kHostAULab = 14,
  kHostForte = 15,
  kHostChainer = 16,
  kHostAudition = 17,
  kHostOrion = 18,
  kHostBias = 19,
  kHostSAWStudio = 20,
  kHostLogic = 21,
  kHostGarageBand = 22,
  kHostDigitalPerformer = 23,
  kHostStandalone = 24,
  kHostAudioMulch = 25,
  kHostStudioOne = 26,
  kHostVST3TestHost = 27,
  kHostArdour = 28,
  kHostRenoise = 29,
  kHostOpenMPT = 30,
  kHostWaveLab = 31,
  kHostWaveLabElements = 32,
  kHostTwistedWave = 33,
  kHostBitwig = 34,
  kHostWWW = 35,
  kHostReason = 36,
  kHostGWVST = 37,
  kHostWaveform = 38,
  kHostAudacity = 39,
  kHostAcoustica = 40,
  kHostPluginDoctor = 41,
  kHostIZotopeRX = 42,
  kHostSAVIHost = 43,
  kHostBlueCat = 44,
  kHostMixbus = 45,
};

struct HostKey
{
  const char* key;
  EHost host;
};

// In test order: the first key found in the lower-cased host name decides.
extern const HostKey kHostKeys[];
extern const size_t kNumHostKeys;

// The lower-cased copy of the name holds at most this many bytes; keys beyond are not seen.
constexpr int kMaxHostNameLength = 255;

// kHostUnknown for a name (or nullptr) that contains no key. Lower-casing is ASCII only, so
// the result does not depend on the process locale.
EHost LookUpHost(const char* hostName);

// major * 65536 + minor * 256 + patch.
int PackHostVersion(int major, int minor, int patch);

// The binding identifies the host only once, while the identity is still kHostUninit.
inline bool HostNeedsIdentifying(int host)
{
  return host == kHostUninit;
}

// UTF-16 host name as the binding receives it, to UTF-8 of at most maxBytes bytes, cut at
// the terminating zero or at maxBytes without splitting a character. Unpaired surrogates
// become U+FFFD.
void HostNameFromUTF16(const char16_t* name, TextBuffer& result, int maxBytes = 128);

// Hosts that propose bus arrangements the plug-in must accept as they are, at once.
bool HostAcceptsEveryBusArrangement(int host);
// Hosts whose state stream reports a read error while still delivering bytes.
bool HostStateReadContinuesAfterError(int host);
// Hosts to which the editor passes only the space key.
bool HostPassesOnlySpaceKeyToEditor(int host);
