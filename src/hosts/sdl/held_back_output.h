#pragma once
// What libraries print on standard error while SDL looks for a display or a
// sound card (Wayland's and ALSA's complaints about what is not there), held
// back so that the program's own message comes first or alone.
#include <string>

namespace cantorivelle {

class HeldBackOutput {
 public:
  // Starts holding back standard error.
  HeldBackOutput();
  // Drops what was held back, unless it was shown.
  ~HeldBackOutput();
  HeldBackOutput(const HeldBackOutput&) = delete;
  HeldBackOutput& operator=(const HeldBackOutput&) = delete;

  // Puts standard error back and writes on it what was held back.
  void show();
  // Puts standard error back and forgets what was held back.
  void drop();

 private:
  std::string restore();

  int savedStderr_ = -1;
  int held_ = -1;
};

}  // namespace cantorivelle
