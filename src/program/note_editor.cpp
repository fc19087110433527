#include "program/note_editor.h"

#include <optional>
#include <string>
#include <string_view>

#include "program/score_table.h"
#include "program/staff_drawing.h"

namespace cantorivelle {
namespace {

constexpr float kHalfNote = 2;
constexpr float kQuarterNote = 1;
constexpr float kEighthNote = 0.5;
constexpr float kStep = 5;             // one diatonic step, in pixels
constexpr float kPositionWidth = 15;   // from one note position to the next
constexpr float kFirstPosition = 15;
constexpr float kLastMoveOn = 590;     // x = 585 still moves on within the system
constexpr float kSystemHeight = 140;
constexpr float kThirdSystemTop = 320;

bool isHollow(float duration) { return duration == kHalfNote; }

void redraw(DisplayServices& io, const NoteCursor& cursor, bool hollow) {
  eraseNote(io, cursor);
  drawNote(io, cursor, hollow);
}

// One key through the eleven rules, in order, each seeing what the rules
// before it left. Returns the outcome when the key ends the editor.
std::optional<EditorOutcome> applyKey(std::string_view key, ProgramState& state, DisplayServices& io) {
  NoteCursor& cursor = state.cursor;
  float& duration = state.duration;
  if (key == "2" && cursor.y < cursor.yMax && duration <= kQuarterNote) {
    eraseNote(io, cursor);
    cursor.y += kStep;
    drawNote(io, cursor, false);
  }
  if (key == "8" && cursor.y > cursor.yMin && duration <= kQuarterNote) {
    eraseNote(io, cursor);
    cursor.y -= kStep;
    drawNote(io, cursor, false);
  }
  if (key == "2" && cursor.y < cursor.yMax && duration == kHalfNote) {
    eraseNote(io, cursor);
    cursor.y += kStep;
    drawNote(io, cursor, true);
  }
  if (key == "8" && cursor.y > cursor.yMin && duration == kHalfNote) {
    eraseNote(io, cursor);
    cursor.y -= kStep;
    drawNote(io, cursor, true);
  }
  if ((key == "b" || key == "B" || key == "n" || key == "N") && duration == kEighthNote) eraseBeam(io, cursor);
  if (key == "b" || key == "B") {
    redraw(io, cursor, true);
    duration = kHalfNote;
  }
  if (key == "n" || key == "N") {
    redraw(io, cursor, false);
    duration = kQuarterNote;
  }
  if ((key == "c" || key == "C") && cursor.x != kFirstPosition && duration == kQuarterNote) {
    drawBeam(io, cursor);
    duration = kEighthNote;
  }
  if (key == " ") {
    drawStem(io, cursor);
    recordNote(state.scoreTable, cursor.x, cursor.y, duration, cursor.stemTop);
    state.noteFixed = true;
  }
  if (key == "s") return EditorOutcome::play;
  if (key == "q") return EditorOutcome::quit;
  return std::nullopt;
}

// After a fixed note: the next position of the system, the first of the
// next system, or the end of the score.
bool moveOn(ProgramState& state, DisplayServices& io) {
  NoteCursor& cursor = state.cursor;
  float& duration = state.duration;
  state.noteFixed = false;
  if (cursor.x < kLastMoveOn && duration == kEighthNote) {
    cursor.x += kPositionWidth;
    drawNote(io, cursor, false);
    drawBeam(io, cursor);
  } else if (cursor.x < kLastMoveOn && duration == kQuarterNote) {
    cursor.x += kPositionWidth;
    drawNote(io, cursor, false);
  } else if (cursor.x < kLastMoveOn && duration == kHalfNote) {
    cursor.x += kPositionWidth;
    drawNote(io, cursor, true);
  } else if (cursor.x >= kLastMoveOn && cursor.y < kThirdSystemTop) {
    // A beam never crosses systems: an eighth note starts the next one as a quarter.
    if (duration == kEighthNote) duration = kQuarterNote;
    cursor.y += kSystemHeight;
    cursor.yMax += kSystemHeight;
    cursor.yMin += kSystemHeight;
    cursor.stemTop += kSystemHeight;
    cursor.x = kFirstPosition;
    drawNote(io, cursor, isHollow(duration));
  } else {
    return false;
  }
  return true;
}

}  // namespace

EditorOutcome runEditor(ProgramState& state, DisplayServices& io) {
  state.cursor = NoteCursor{};
  drawNote(io, state.cursor, false);
  for (;;) {
    while (!state.noteFixed) {
      // Polls without waiting: an empty key does nothing.
      if (const auto outcome = applyKey(io.readKey(), state, io)) return *outcome;
    }
    if (!moveOn(state, io)) return EditorOutcome::play;
  }
}

}  // namespace cantorivelle
