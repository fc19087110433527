#pragma once
// A fixed ring of samples from one producer thread to one consumer thread,
// without locks: the audio callback hands what it played to the thread
// that writes it to a file.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace cantorivelle {

template <std::size_t kCapacity>
class SampleRing {
  static_assert((kCapacity & (kCapacity - 1)) == 0, "a power of two");

 public:
  // Producer: keeps what fits; returns how many were dropped.
  std::size_t push(const std::int16_t* samples, std::size_t count) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t room = kCapacity - (head - tail);
    const std::size_t kept = count < room ? count : room;
    for (std::size_t i = 0; i < kept; ++i) buffer_[(head + i) & (kCapacity - 1)] = samples[i];
    head_.store(head + kept, std::memory_order_release);
    return count - kept;
  }

  // Consumer: copies up to `count` samples out; returns how many there were.
  std::size_t pop(std::int16_t* out, std::size_t count) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t taken = std::min(count, head - tail);
    for (std::size_t i = 0; i < taken; ++i) out[i] = buffer_[(tail + i) & (kCapacity - 1)];
    tail_.store(tail + taken, std::memory_order_release);
    return taken;
  }

  // Producer: how many samples have gone in since the start.
  std::size_t pushedSoFar() const { return head_.load(std::memory_order_relaxed); }
  // Consumer: how many have come out since the start.
  std::size_t poppedSoFar() const { return tail_.load(std::memory_order_relaxed); }

  std::size_t size() const {
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
  }

  // Consumer: hands every waiting sample to `sink(pointer, count)`.
  template <typename Sink>
  void drain(Sink&& sink) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    std::size_t at = tail;
    while (at != head) {
      const std::size_t offset = at & (kCapacity - 1);
      const std::size_t run = std::min(head - at, kCapacity - offset);
      sink(&buffer_[offset], run);
      at += run;
    }
    tail_.store(head, std::memory_order_release);
  }

 private:
  std::array<std::int16_t, kCapacity> buffer_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace cantorivelle
