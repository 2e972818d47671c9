#pragma once

// The fixture the state and preset readers' fuzz targets share.
#include "FuzzCheck.h"
#include "StateTestPlug.h"

// Values off their defaults and a second default preset "Second" in slot 1: what a reader may
// overwrite, and what a refused input must leave as it was.
inline void PrepareSlots(StateTestPlug& plug)
{
  plug.SetValues({1, 2, 3, 4, 5});
  plug.MakeDefaultPreset("Second", 1);
}

inline void CheckEverySlotRestores(StateTestPlug& plug)
{
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    Check(plug.RestorePreset(i));
    Check(ParamsOnGrid(plug));
  }
}

// Reads `file` with `load(plug, file)` into a prepared two-slot plug, in parameter and in
// chunk form. Every parameter stays in its range and on its step grid, a load is announced
// to the host once, a refused file changes nothing; `loaded(plug)` checks the rest.
template <typename Load, typename Loaded>
void CheckFileLoad(const IByteChunk& file, Load load, Loaded loaded)
{
  for (const bool stateChunks : {false, true})
  {
    StateTestPlug plug(2, stateChunks, true);
    PrepareSlots(plug);
    const auto before = plug.Fingerprint();

    const bool accepted = load(plug, file);
    Check(ParamsOnGrid(plug));
    Check(plug.mPresetChanges == (accepted ? 1 : 0));
    if (!accepted)
      Check(plug.Fingerprint() == before);
    else
      loaded(plug);
  }
}
