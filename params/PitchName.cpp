#include "PitchName.h"

#include <CLocale.h>

void FormatPitchName(char (&text)[kParamTextSize], int note, bool middleCisC)
{
  static const char* const kPitchClasses[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                                "F#", "G ", "G#", "A ", "A#", "B "};
  // Floor division, so that a negative note cannot index outside the table.
  int octave = note / 12;
  int pitchClass = note % 12;
  if (pitchClass < 0)
  {
    pitchClass += 12;
    --octave;
  }
  octave -= middleCisC ? 1 : 2;
  FormatCLocale(text, sizeof text, "%s%i", kPitchClasses[pitchClass], octave);
}
