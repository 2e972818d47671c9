#pragma once

#include "FixedText.h"

// One named value of a parameter, such as "off" for 0.
struct DisplayText
{
  double mValue;
  char mText[kParamTextSize];
};
