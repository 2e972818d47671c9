#include "IPlugVST3State.h"

#include "HostIdentification.h"
#include "IByteChunk.h"
#include "IPlugVST3.h"
#include "IPlugVST3Parameter.h"

#include <algorithm>
#include <cstdint>

using namespace Steinberg;

namespace
{
// Far above any state this framework writes; a stream that keeps answering, or a project
// blob that is not ours, cannot make the restore grow without limit.
constexpr int kMaxStateBytes = 1 << 20;

// After a refused stream the parameter objects the host reads back show the values the
// instance is running with, whichever of them the stream managed to change. The bypass
// value was never read: its object keeps what it had.
bool Refuse(IPlugVST3& plug)
{
  const IPlugVST3BypassParameter* bypass = plug.GetBypassParameter();
  plug.UpdateParams(&plug, plug.GetParameters(), bypass && bypass->getNormalized() >= 0.5 ? 1 : 0);
  return false;
}
} // namespace

bool IPlugVST3State::GetState(IPlugVST3& plug, IBStream* stream)
{
  if (!stream) return false;
  IByteChunk chunk;
  if (!plug.SerializeState(chunk)) return false;
  stream->write(chunk.Size() ? chunk.GetData() : nullptr, chunk.Size(), nullptr);
  int32 bypass = plug.GetBypassedShared() ? 1 : 0;
  stream->write(&bypass, sizeof(bypass), nullptr);
  return true;
}

bool IPlugVST3State::SetState(IPlugVST3& plug, IBStream* stream)
{
  if (!stream) return false;
  int64 start = 0;
  if (stream->tell(&start) != kResultOk || start < 0) start = 0;
  IByteChunk chunk;
  const bool keepReadingAfterError = HostStateReadContinuesAfterError(plug.GetHost());
  while (chunk.Size() < kMaxStateBytes)
  {
    uint8_t buffer[128];
    int32 nRead = 0;
    const tresult result = stream->read(
        buffer, std::min<int32>(static_cast<int32>(sizeof(buffer)), kMaxStateBytes - chunk.Size()),
        &nRead);
    if (nRead <= 0) break;
    if (result != kResultOk && !keepReadingAfterError) break;
    chunk.PutBytes(buffer, std::min<int32>(nRead, static_cast<int32>(sizeof(buffer))));
  }

  const int pos = plug.UnserializeState(chunk, 0);
  // A stream that ends inside the parameter data is refused: there is no bypass value to
  // read after it, whatever the host's stream would answer for position -1.
  if (pos < 0) return Refuse(plug);

  int32 bypass = 0;
  int32 nRead = 0;
  if (stream->seek(start + pos, IBStream::kIBSeekSet, nullptr) != kResultOk ||
      stream->read(&bypass, sizeof(bypass), &nRead) != kResultOk ||
      nRead != static_cast<int32>(sizeof(bypass)))
    return Refuse(plug);

  plug.UpdateParams(&plug, plug.GetParameters(), bypass);
  plug.OnRestoreState();
  return true;
}
