#pragma once

#include "IParam.h"

#include <cstdlib>

// A failed check aborts, so that libFuzzer and the corpus replay both stop on the input.
inline void Check(bool condition)
{
  if (!condition) std::abort();
}

// Every parameter of the plug inside its range and on its step grid.
template <typename Plug> bool ParamsOnGrid(const Plug& plug)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const IParam& param = *plug.GetParam(i);
    const double value = param.Value();
    if (!(value >= param.GetMin() && value <= param.GetMax()) || param.Constrain(value) != value)
      return false;
  }
  return true;
}
