/*
 * Shared codes for the source of a parameter change, the signal direction and the plug-in API,
 * with the name length limits.
 */
#pragma once

enum EParamSource
{
  kParamSourceReset = 0,
  kParamSourceHost = 1,
  kParamSourcePreset = 2,
  kParamSourceUI = 3,
  kParamSourceDelegate = 4,
};

/* Also used as array indexes, as in IOConfig's mBuses, so the values must stay 0 and 1. */
enum ERoute
{
  kInput = 0,
  kOutput = 1,
};

enum EAPI
{
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAU = 2,
  kAPIAUv3 = 3,
  kAPIAAX = 4,
  kAPIAPP = 5,
  kAPIWAM = 6,
  kAPIWEB = 7,
  kAPICLAP = 8,
  kAPILV2 = 9,
};

constexpr int kMaxPluginNameLength = 128;
constexpr int kMaxPresetNameLength = 255;
