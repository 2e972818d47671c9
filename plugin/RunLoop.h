#pragma once

#include <cstdint>

// The host's UI-thread run loop, as a VST 3 host on Linux offers it. The binding adapts the
// host's interface to this one, so the framework needs no VST 3 header. Handlers are
// borrowed: whoever registers one unregisters it before it goes away. Every call, and every
// handler callback, happens on the host's UI thread.

class IRunLoopEventHandler
{
public:
  // fd is readable (or has an error or hang-up pending).
  virtual void OnFDIsSet(int fd) = 0;

protected:
  ~IRunLoopEventHandler() = default;
};

class IRunLoopTimerHandler
{
public:
  virtual void OnTimer() = 0;

protected:
  ~IRunLoopTimerHandler() = default;
};

class IRunLoop
{
public:
  virtual ~IRunLoop() = default;

  virtual bool RegisterEventHandler(IRunLoopEventHandler* handler, int fd) = 0;
  virtual bool UnregisterEventHandler(IRunLoopEventHandler* handler) = 0;
  // The first call comes one interval after registration.
  virtual bool RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs) = 0;
  virtual bool UnregisterTimer(IRunLoopTimerHandler* handler) = 0;
};
