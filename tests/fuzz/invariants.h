#pragma once
// The invariants the fuzz targets check, shared with the test that replays
// their corpus on every run of the suite.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace cantorivelle {

class InvariantViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Feeds the bytes as key presses to the whole program on the simulated
// machine and checks, before every key it reads, that the note cursor keeps
// its invariants and that only the note rows of the score table hold
// anything. Throws InvariantViolation.
void runProgramChecked(const std::uint8_t* data, std::size_t size);

// Reads the bytes as a font file: refused with a reason, or a font whose
// byte 0 is blank. Throws InvariantViolation.
void readFontChecked(const std::uint8_t* data, std::size_t size);

}  // namespace cantorivelle
