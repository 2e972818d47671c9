#include "Timer_impl.h"

#include <utility>

std::unique_ptr<Timer> Timer::Create(Callback callback, uint32_t intervalMs)
{
  return std::make_unique<Timer_impl>(std::move(callback), intervalMs);
}

Timer_impl::Timer_impl(Callback callback, uint32_t intervalMs)
    : mCallback(std::make_shared<const Callback>(std::move(callback))), mIntervalMs(intervalMs)
{
  RunLoopRegistry& registry = RunLoopRegistry::Get();
  registry.AddClient(this);
  RegisterWith(registry.Current());
}

Timer_impl::~Timer_impl()
{
  Stop();
}

void Timer_impl::Stop()
{
  if (mStopped) return;
  mStopped = true;
  Unregister();
  RunLoopRegistry::Get().RemoveClient(this);
}

void Timer_impl::OnTimer()
{
  if (mStopped || !*mCallback) return;
  // The callback may stop or destroy this timer: no member is touched after it.
  const std::shared_ptr<const Callback> callback = mCallback;
  // The tick comes from the host's run loop: nothing may be thrown back into the host. A
  // failed tick is dropped and the next one comes as usual.
  try
  {
    (*callback)(*this);
  }
  catch (...)
  {
  }
}

void Timer_impl::OnRunLoopChanged(IRunLoop* loop)
{
  Unregister();
  RegisterWith(loop);
}

void Timer_impl::RegisterWith(IRunLoop* loop)
{
  if (loop && loop->RegisterTimer(this, mIntervalMs)) mRegisteredWith = loop;
}

void Timer_impl::Unregister()
{
  if (mRegisteredWith) mRegisteredWith->UnregisterTimer(this);
  mRegisteredWith = nullptr;
}
