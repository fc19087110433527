// Feeds arbitrary bytes to the MIDI reader as the melody of --open. Whatever
// it accepts must type back exactly: the keys, run through the editor, give
// a score whose own MIDI file reads back as the same keys. Anything else it
// must refuse with a reason, never crash or hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "hosts/sim/sim_host.h"
#include "machine/display_services.h"
#include "output/melody_typing.h"
#include "output/midi_export.h"
#include "program/note_editor.h"
#include "program/program_state.h"
#include "program/score_table.h"

namespace cantorivelle {
namespace {

[[noreturn]] void violated(const char* what) {
  std::fprintf(stderr, "violated: %s\n", what);
  std::abort();
}

ScoreTable typedScore(const TypedMelody& melody) {
  SimHost host;  // no redirected input: once the typed keys run out, the editor's next read ends the run
  DisplayServices io(host);
  io.enterGraphicsMode();
  ProgramState state;
  initScoreTable(state.scoreTable);
  io.typeAhead(melody.keys);
  try {
    runEditor(state, io);
  } catch (const ProgramExit&) {
  }
  if (io.typedAheadLeft() != 0) violated("every typed key is read");
  return state.scoreTable;
}

}  // namespace
}  // namespace cantorivelle

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cantorivelle;
  if (size < 1) return 0;
  // The first byte picks --notes: 0 for none, else 1 to 255.
  const std::optional<int> noteLimit = data[0] ? std::optional<int>(data[0]) : std::nullopt;
  const auto typed = typeMelodyFile(std::span(data + 1, size - 1), noteLimit);
  if (const auto* refusal = std::get_if<MelodyRefusal>(&typed)) {
    if (refusal->reason.empty()) violated("a refusal says why");
    return 0;
  }
  const TypedMelody& melody = std::get<TypedMelody>(typed);
  if (melody.noteCount < 1 || melody.noteCount > 120) violated("1 to 120 notes");
  const auto file = encodeMidi(typedScore(melody));
  if (!file) violated("the typed keys fix notes");
  const auto again = typeMelodyFile(*file, std::nullopt);
  const auto* reread = std::get_if<TypedMelody>(&again);
  if (reread == nullptr || reread->keys != melody.keys) violated("the typed score's own file types the same keys");
  return 0;
}
