#pragma once

// Plain int codes: they travel into the VST 3 binding, the page's JSON and saved presets.

enum EParamType : int
{
  kTypeNone = 0,
  kTypeBool = 1,
  kTypeInt = 2,
  kTypeEnum = 3,
  kTypeDouble = 4
};

enum EParamFlags : int
{
  kFlagCannotAutomate = 1,
  kFlagStepped = 2,
  kFlagNegateDisplay = 4,
  kFlagSignDisplay = 8
};

enum EParamUnit : int
{
  kUnitPercentage = 0,
  kUnitSeconds = 1,
  kUnitMilliseconds = 2,
  kUnitDB = 4,
  kUnitDegrees = 8,
  kUnitFrequency = 12,
  kUnitCustom = 21
};
