#pragma once
// The test double of the machine, shared by the tests and the benchmarks.
#include <optional>
#include <string>

#include "machine/host.h"

namespace cantorivelle::testing {

// A machine that keeps no time, has no keys and no sound: tests override
// what they look at.
class StubHost : public Host {
 public:
  Cycles now() override { return 0; }
  void waitForKeyPress(Cycles) override {}
  std::optional<std::string> readKey() override { return std::nullopt; }
  void playTone(const Tone&) override {}
  void silenceSpeaker() override {}
  void passTime(Cycles) override {}
  void displayChanged() override {}
};

}  // namespace cantorivelle::testing
