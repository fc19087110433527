#pragma once
// The invariants the fuzz targets check, shared with the test that replays
// their corpus on every run of the suite and with the editor's own tests.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "program/program_state.h"

namespace cantorivelle {

class InvariantViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The note cursor stands on a position of a system, within its band and on
// a step, and the current value is a note value. Throws InvariantViolation.
void checkCursor(const ProgramState& state);

// From `before` to `after` only note rows changed, each to a frequency of the
// pitch table and the length of a note value; row 0 and column 0 stay 0.
// Throws InvariantViolation.
void checkChangedRows(const ScoreTable& before, const ScoreTable& after);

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

// Reads the bytes as the melody of a share link (the page's address after
// "#"): refused with a reason, or typed back exactly: the keys, run through
// the editor, give a score whose own link types the same keys. Throws
// InvariantViolation.
void typeLinkChecked(const std::uint8_t* data, std::size_t size);

}  // namespace cantorivelle
