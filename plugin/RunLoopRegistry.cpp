/*
 * Keeps the offered run loops in order of arrival and tells the clients when the front one
 * changes. With A and B offered, withdrawing B is silent, while withdrawing A moves the clients to
 * B. RunLoopOffer ties one provider to one entry of that list.
 */
#include "RunLoopRegistry.h"

#include <algorithm>

RunLoopRegistry& RunLoopRegistry::Get()
{
  static RunLoopRegistry registry;
  return registry;
}

void RunLoopRegistry::Offer(IRunLoop* loop)
{
  if (!loop) return;
  IRunLoop* previous = Current();
  mOffers.push_back(loop);
  NotifyIfChanged(previous);
}

void RunLoopRegistry::Withdraw(IRunLoop* loop)
{
  const auto offer = std::find(mOffers.begin(), mOffers.end(), loop);
  if (offer == mOffers.end()) return;
  IRunLoop* previous = Current();
  // Erases a single entry, so a run loop offered twice stays in the list once.
  mOffers.erase(offer);
  NotifyIfChanged(previous);
}

void RunLoopRegistry::AddClient(IRunLoopClient* client)
{
  if (client && std::find(mClients.begin(), mClients.end(), client) == mClients.end())
    mClients.push_back(client);
}

void RunLoopRegistry::RemoveClient(IRunLoopClient* client)
{
  mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
}

void RunLoopRegistry::NotifyIfChanged(IRunLoop* previous)
{
  IRunLoop* current = Current();
  if (current == previous) return;
  for (IRunLoopClient* client : mClients)
    client->OnRunLoopChanged(current);
}

void RunLoopOffer::Set(IRunLoop* loop)
{
  if (loop == mLoop) return;
  RunLoopRegistry& registry = RunLoopRegistry::Get();
  // Offer the new one first, so a replacement hands timers over without a gap.
  registry.Offer(loop);
  // A null mLoop is never in the list, because Offer drops null, so the first Set withdraws
  // nothing.
  registry.Withdraw(mLoop);
  mLoop = loop;
}
