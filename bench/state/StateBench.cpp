#include "StateTestPlug.h"

#include <benchmark/benchmark.h>

#include <vector>

// Appending in 4 KiB pieces, as the file reader does; linear growth would make the time per
// byte rise with the total size.
static void ChunkAppend(benchmark::State& state)
{
  const std::vector<uint8_t> piece(4096, 0x5A);
  const int64_t total = state.range(0);
  for (auto _ : state)
  {
    IByteChunk chunk;
    for (int64_t size = 0; size < total; size += 4096)
      chunk.PutBytes(piece.data(), 4096);
    benchmark::DoNotOptimize(chunk.GetData());
  }
  state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(ChunkAppend)->Arg(1 << 16)->Arg(1 << 20)->Arg(16 << 20);

static void StateRoundTrip(benchmark::State& state)
{
  StateTestPlug plug;
  IByteChunk chunk;
  for (auto _ : state)
  {
    chunk.Clear();
    plug.SerializeState(chunk);
    benchmark::DoNotOptimize(plug.UnserializeState(chunk, 0));
  }
}
BENCHMARK(StateRoundTrip);

static void LoadProgramFile(benchmark::State& state)
{
  StateTestPlug plug;
  IByteChunk file;
  plug.MakePresetFXP(file);
  for (auto _ : state)
    benchmark::DoNotOptimize(plug.LoadPresetFromFXPChunk(file));
}
BENCHMARK(LoadProgramFile);
