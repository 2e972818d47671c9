#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Test name from a case's "what" text: "rounds up to the step" becomes RoundsUpToTheStep.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& caseInfo)
{
  std::string name;
  bool upper = true;
  for (const char* c = caseInfo.param.what; *c; ++c)
  {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (!std::isalnum(byte))
    {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(byte)) : *c;
    upper = false;
  }
  return name;
}
