#pragma once
// The bytes of the files a finished run keeps, the same for the program's
// files and the page's downloads; each puts them where they go.
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/wav_encoder.h"
#include "machine/console_font.h"
#include "machine/display_services.h"
#include "main/command_line.h"
#include "program/program_state.h"

namespace cantorivelle {

// What a finished run leaves for its files.
struct FinishedRun {
  const DisplayServices& io;
  const ProgramState& state;
  const ConsoleFont* font;  // for a last screen in text mode
  WavEncoder* wav;          // the speaker's sound, when it was recorded
  ByteSink* wavSink;        // where the recorded sound went
};

// The whole content of the run's file of `kind`; none when the run has
// nothing for it (no fixed note, no kept screen) or when the sound is
// already in its file. Throws SinkError or EncodingError when the sound
// cannot be completed, EncodingError when a picture cannot be encoded.
std::optional<std::vector<std::uint8_t>> finishedRunBytes(OutputKind kind, const FinishedRun& run);

}  // namespace cantorivelle
