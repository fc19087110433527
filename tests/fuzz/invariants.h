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

// Reads the bytes as the MIDI file of --open, the first byte choosing
// --notes (0: none). Refused with a reason, or typed back exactly: the keys,
// run through the editor, give a score whose own MIDI file reads back as the
// same keys. Throws InvariantViolation.
void typeMelodyChecked(const std::uint8_t* data, std::size_t size);

}  // namespace cantorivelle
