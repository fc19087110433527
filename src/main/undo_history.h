#pragma once
// Taking back the last fixed note, and bringing it back. A run that takes a
// note back starts again with the melody typed back one note shorter, just as
// reopening its file with one note fewer would; so what the editor shows,
// keeps and plays is always the program's own. This piece only remembers the
// melodies taken back and gives the keys that type each melody back; the
// wiring restarts the run with them. It is the same on every host.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "program/score_types.h"

namespace cantorivelle {

enum class EditCommand { undo, redo };

// The keys that type a melody back into the editor, with how many notes it has.
struct MelodyKeys {
  std::vector<std::string> keys;
  std::size_t notes = 0;
};

class UndoHistory {
 public:
  // The melody as the editor holds it now (after each key): once a note is
  // fixed beyond those typed back, what was taken back can no longer come back.
  void melodyNow(const ScoreTable& table);

  // The melody `now` without its last fixed note; none when it has no note.
  std::optional<MelodyKeys> undo(const ScoreTable& now);
  // The melody last taken back, whole again; none when nothing can come back.
  std::optional<MelodyKeys> redo();
  std::optional<MelodyKeys> apply(EditCommand command, const ScoreTable& now) {
    return command == EditCommand::undo ? undo(now) : redo();
  }

 private:
  std::vector<ScoreTable> takenBack_;  // the melodies before each undo, the latest last
  std::size_t restartedNotes_ = 0;     // the notes the last restart typed back
};

// The first `noteCount` notes of the table's melody as the keys that type them.
MelodyKeys keysOfMelody(const ScoreTable& table, std::size_t noteCount);

}  // namespace cantorivelle
