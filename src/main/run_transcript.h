#pragma once
// The run told in French, one line per change of what the screen shows, for
// a screen reader or a braille display: the text screens as they appear; in
// the editor the note box after each key that changes it ("sol 4, noire,
// note 3 sur 120") and "note fixée" after a space; during playback the note
// that sounds, when the host starts it ("note 12 sur 40, mi 4"); and the
// end. It only looks: no screen, key or sound changes for it.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "machine/text_display.h"
#include "main/composed_run.h"

namespace cantorivelle {

// The note box as the transcript tells it: "sol 4, noire, note 3 sur 120".
std::string noteBoxLine(const ProgramState& state);
// A text row of the screen as words: spaces around it trimmed, a row of
// dots read as one "…"; empty for a blank row.
std::string spokenRow(const TextDisplay& text, int row);

class RunTranscript final : public RunWatcher {
 public:
  using LineSink = std::function<void(const std::string& line)>;
  explicit RunTranscript(LineSink sink) : sink_(std::move(sink)) {}

  // A line of the wiring's own (a MIDI key that writes nothing, say).
  void say(const std::string& line) { sink_(line); }

  void runStarting(DisplayServices& io) override;
  void screenShown(const DisplayServices& io) override;
  void keyAsked(const DisplayServices& io, const ProgramState& state) override;
  void toneStarted(const DisplayServices& io, const ProgramState& state) override;
  void startingAgain(EditCommand command, std::size_t notes) override;
  void runEnded(const ProgramState& state) override;

 private:
  struct Box {
    float x, y, stemTop, duration;
    bool operator==(const Box&) const = default;
  };

  LineSink sink_;
  std::array<std::string, TextDisplay::kRows> shownRows_{};
  bool restarted_ = false;  // the run starts again: its start-up screens are not told again
  bool inEditor_ = false;
  std::size_t fixedNotes_ = 0;
  std::optional<Box> box_;
  std::size_t tonesHeard_ = 0;
};

}  // namespace cantorivelle
