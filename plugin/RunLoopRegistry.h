#pragma once

#include "RunLoop.h"

#include <vector>

// Told when the current run loop changes.
class IRunLoopClient
{
public:
  // loop is nullptr while no run loop is known.
  virtual void OnRunLoopChanged(IRunLoop* loop) = 0;

protected:
  ~IRunLoopClient() = default;
};

// The process-wide choice of the host run loop that timers register with. Every instance's
// binding (host context) and every open editor (plug frame) may offer one; all of them run
// on the host's one UI thread. The earliest offer still standing is current, so timers keep
// ticking when one instance or editor withdraws its run loop while another still offers one.
// UI thread only; clients must not add or remove clients from OnRunLoopChanged.
class RunLoopRegistry
{
public:
  static RunLoopRegistry& Get();

  // The same run loop may be offered more than once; it stays until every offer is withdrawn.
  // A provider withdraws its run loop before that run loop goes away.
  void Offer(IRunLoop* loop);
  void Withdraw(IRunLoop* loop);
  IRunLoop* Current() const { return mOffers.empty() ? nullptr : mOffers.front(); }

  void AddClient(IRunLoopClient* client);
  void RemoveClient(IRunLoopClient* client);

private:
  void NotifyIfChanged(IRunLoop* previous);

  std::vector<IRunLoop*> mOffers;
  std::vector<IRunLoopClient*> mClients;
};

// One provider's standing offer: Set(loop) replaces it, Set(nullptr) or destruction
// withdraws it.
class RunLoopOffer
{
public:
  RunLoopOffer() = default;
  explicit RunLoopOffer(IRunLoop* loop) { Set(loop); }
  ~RunLoopOffer() { Set(nullptr); }
  RunLoopOffer(const RunLoopOffer&) = delete;
  RunLoopOffer& operator=(const RunLoopOffer&) = delete;

  void Set(IRunLoop* loop);
  IRunLoop* Get() const { return mLoop; }

private:
  IRunLoop* mLoop = nullptr;
};
