#pragma once

#include "FixedText.h"

// Note name such as "C 3" or "C#3": pitch class, then octave. Middle C (60) is in octave 4 when
// middleCisC, else in octave 3.
void FormatPitchName(char (&text)[kParamTextSize], int note, bool middleCisC);
