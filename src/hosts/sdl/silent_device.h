#pragma once
// Plays into nothing by the clock when there is no sound card, taking the
// samples at the device's rate so that the speaker keeps its time. While
// parked (nothing sounds) its thread sleeps.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace cantorivelle {

class SilentDevice {
 public:
  using Fill = std::function<void(std::int16_t* out, std::size_t count)>;

  SilentDevice(std::uint32_t rateHz, Fill fill);
  ~SilentDevice();
  SilentDevice(const SilentDevice&) = delete;
  SilentDevice& operator=(const SilentDevice&) = delete;

  void park();
  // Plays on from now: the time it was parked is not made up.
  void resume();

 private:
  void run();

  const std::uint32_t rateHz_;
  const Fill fill_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool parked_ = false;
  bool running_ = true;
  std::thread thread_;
};

}  // namespace cantorivelle
