#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Fixed-capacity lock-free queue for exactly one producer thread and one consumer thread.
// Push, Pop and NQueued never block, allocate or lock; the storage is allocated once by the
// constructor. A full queue refuses the new item and keeps the old ones.
template <typename T> class IPlugQueue
{
  static_assert(std::atomic<uint64_t>::is_always_lock_free, "the indices must not need a lock");

public:
  explicit IPlugQueue(int capacity)
      : mNSlots(static_cast<uint64_t>(capacity < 0 ? 0 : capacity) + 1),
        mSlots(std::make_unique<T[]>(mNSlots))
  {
  }

  IPlugQueue(const IPlugQueue&) = delete;
  IPlugQueue& operator=(const IPlugQueue&) = delete;

  // Producer thread only.
  bool Push(const T& item)
  {
    const uint64_t write = mWriteIndex.load(std::memory_order_relaxed);
    const uint64_t next = Advance(write);
    if (next == mReadIndex.load(std::memory_order_acquire)) return false;
    mSlots[write] = item;
    mWriteIndex.store(next, std::memory_order_release);
    return true;
  }

  // Consumer thread only. item is left untouched when the queue is empty.
  bool Pop(T& item)
  {
    const uint64_t read = mReadIndex.load(std::memory_order_relaxed);
    if (read == mWriteIndex.load(std::memory_order_acquire)) return false;
    item = mSlots[read];
    mReadIndex.store(Advance(read), std::memory_order_release);
    return true;
  }

  // Exact on either side for its own operations; a snapshot while the other side is busy.
  int NQueued() const
  {
    const uint64_t write = mWriteIndex.load(std::memory_order_acquire);
    const uint64_t read = mReadIndex.load(std::memory_order_acquire);
    return static_cast<int>(write >= read ? write - read : write + mNSlots - read);
  }

  int ElementsAvailable() const { return NQueued(); }
  int Capacity() const { return static_cast<int>(mNSlots - 1); }

private:
  uint64_t Advance(uint64_t index) const { return index + 1 == mNSlots ? 0 : index + 1; }

  const uint64_t mNSlots;
  const std::unique_ptr<T[]> mSlots;
  // On separate cache lines so the two threads do not fight over one line.
  alignas(64) std::atomic<uint64_t> mWriteIndex{0};
  alignas(64) std::atomic<uint64_t> mReadIndex{0};
};
