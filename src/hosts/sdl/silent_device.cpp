/*
 * A thread asks the fill callback for samples as the steady clock makes them due, then discards
 * them. park(), resume() and the destructor change flags under one mutex. The thread reads them
 * between rounds, sleeping while parked.
 */
#include "hosts/sdl/silent_device.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace cantorivelle {
namespace {
constexpr std::size_t kBlockSamples = 512;
constexpr auto kPeriod = std::chrono::milliseconds(5);
}  // namespace

// The thread starts at once; thread_ is declared last, so run() finds the other members ready.
SilentDevice::SilentDevice(std::uint32_t rateHz, Fill fill)
    : rateHz_(rateHz), fill_(std::move(fill)), thread_([this] { run(); }) {}

SilentDevice::~SilentDevice() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  changed_.notify_all();
  thread_.join();
}

void SilentDevice::park() {
  std::lock_guard lock(mutex_);
  parked_ = true;
}

void SilentDevice::resume() {
  {
    std::lock_guard lock(mutex_);
    if (!parked_) return;
    parked_ = false;
  }
  changed_.notify_all();
}

void SilentDevice::run() {
  std::vector<std::int16_t> block(kBlockSamples);
  std::unique_lock lock(mutex_);
  auto begin = std::chrono::steady_clock::now();
  std::uint64_t played = 0;
  while (running_) {
    if (parked_) {
      changed_.wait(lock, [this] { return !parked_ || !running_; });
      begin = std::chrono::steady_clock::now();
      played = 0;
      continue;
    }
    changed_.wait_for(lock, kPeriod, [this] { return parked_ || !running_; });
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    // Counted from begin, not per wake, so late wakes don't add up: 5 ms at 48000 Hz makes 240
    // due.
    const std::uint64_t due = static_cast<std::uint64_t>(elapsed.count()) * rateHz_ / 1000000;
    // Unlocked, so park() and resume() need not wait for fill_.
    lock.unlock();
    while (played < due) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), due - played));
      fill_(block.data(), count);
      played += count;
    }
    lock.lock();
  }
}

}  // namespace cantorivelle
