/*
 * Turns peak readings into a falling level and hold in dB, with minus infinity for no level. Push
 * first lets the old values fall up to now through Advance and then raises them, so the fall never
 * eats into a new peak.
 */
#include "MeterBallistics.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kNoLevel = -HUGE_VAL;
}

void MeterBallistics::Push(double peak, double nowMs)
{
  if (!std::isfinite(peak)) return;
  const double magnitude = std::fabs(peak);
  Advance(nowMs);
  const double db = magnitude > 0 ? 20 * std::log10(magnitude) : kNoLevel;
  if (db > mLevelDb) mLevelDb = db;
  if (db >= mHoldDb)
  {
    mHoldDb = db;
    mHoldSince = nowMs;
  }
  if (magnitude >= 1) mClipped = true;
}

bool MeterBallistics::Advance(double nowMs)
{
  // The first call, or a time before the last one, counts as no time passed.
  const double elapsed = mStarted ? std::max(0.0, nowMs - mLastTime) / 1000 : 0;
  mStarted = true;
  mLastTime = nowMs;
  const double fall = elapsed * mSettings.fallDbPerS;
  const double floor = mSettings.floorDb;
  mLevelDb = mLevelDb > floor ? mLevelDb - fall : kNoLevel;
  if (nowMs - mHoldSince > mSettings.holdMs)
    mHoldDb = mHoldDb > floor ? std::max(mLevelDb, mHoldDb - fall) : kNoLevel;
  return mLevelDb > floor || mHoldDb > floor;
}

bool MeterBallistics::TakeClipped()
{
  const bool clipped = mClipped;
  mClipped = false;
  return clipped;
}

double MeterBallistics::Fraction(double db) const
{
  const double floor = mSettings.floorDb;
  if (!(db > floor)) return 0;
  // With a floor of -60, a level of -15 dB gives 1 - 0.25 = 0.75.
  const double fraction = db >= 0 ? 1 : 1 - db / floor;
  return std::round(fraction * 1000) / 1000;
}
