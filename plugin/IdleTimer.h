#pragma once

#include "Timer.h"

#include <cstdint>
#include <memory>

constexpr uint32_t kIdleTimerIntervalMs = 50;

// Replaces timer with a new idle timer (kIdleTimerIntervalMs) calling onTick. An existing
// timer is destroyed, and so stopped, before the new one starts: there is never more than
// one running.
void CreateIdleTimer(std::unique_ptr<Timer>& timer, Timer::Callback onTick);
