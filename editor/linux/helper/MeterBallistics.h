#pragma once

#include <limits>

// The peak meter's movement in dBFS: the level follows rises at once and falls at a fixed
// rate, the hold keeps the highest recent peak for holdMs and then falls with it, and a
// full-scale peak latches a clip until it is taken. Times are milliseconds.
class MeterBallistics
{
public:
  struct Settings
  {
    double floorDb = -60;
    double fallDbPerS = 20;
    double holdMs = 1500;
  };

  void Configure(const Settings& settings) { mSettings = settings; }

  // One reading: the largest absolute sample since the previous one (linear, 1.0 = 0 dBFS).
  void Push(double peak, double nowMs);
  // Lets level and hold fall; true while either will still move.
  bool Advance(double nowMs);

  double LevelDb() const { return mLevelDb; }
  double HoldDb() const { return mHoldDb; }
  // Heights on the track, 0..1, in thousandths as the bar is drawn.
  double LevelFraction() const { return Fraction(mLevelDb); }
  double HoldFraction() const { return Fraction(mHoldDb); }
  bool TakeClipped();

private:
  double Fraction(double db) const;

  Settings mSettings;
  double mLevelDb = -std::numeric_limits<double>::infinity();
  double mHoldDb = -std::numeric_limits<double>::infinity();
  double mHoldSince = 0;
  double mLastTime = 0;
  bool mStarted = false;
  bool mClipped = false;
};
