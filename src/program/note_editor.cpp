#include "program/note_editor.h"

#include <optional>
#include <string>
#include <string_view>

#include "program/score_rules.h"
#include "program/score_table.h"
#include "program/staff_drawing.h"

namespace cantorivelle {
namespace {

// Keys are compared as exact one-character texts, case included.
bool isValueKey(std::string_view key, const NoteValue& value) { return key == value.key || key == value.upperKey; }

bool isHollow(Duration duration) { return duration == kHalfNote.duration; }

void redraw(DisplayServices& io, const NoteCursor& cursor, bool hollow) {
  eraseNote(io, cursor);
  drawNote(io, cursor, hollow);
}

// One key through the eleven rules, in order, each seeing what the rules
// before it left. Returns the outcome when the key ends the editor.
std::optional<EditorOutcome> applyKey(std::string_view key, ProgramState& state, DisplayServices& io) {
  NoteCursor& cursor = state.cursor;
  Duration& duration = state.duration;
  if (key == kKeyDown && cursor.y < cursor.yMax && duration <= kQuarterNote.duration) {
    eraseNote(io, cursor);
    cursor.y += kStepPixels;
    drawNote(io, cursor, false);
  }
  if (key == kKeyUp && cursor.y > cursor.yMin && duration <= kQuarterNote.duration) {
    eraseNote(io, cursor);
    cursor.y -= kStepPixels;
    drawNote(io, cursor, false);
  }
  if (key == kKeyDown && cursor.y < cursor.yMax && duration == kHalfNote.duration) {
    eraseNote(io, cursor);
    cursor.y += kStepPixels;
    drawNote(io, cursor, true);
  }
  if (key == kKeyUp && cursor.y > cursor.yMin && duration == kHalfNote.duration) {
    eraseNote(io, cursor);
    cursor.y -= kStepPixels;
    drawNote(io, cursor, true);
  }
  if ((isValueKey(key, kHalfNote) || isValueKey(key, kQuarterNote)) && duration == kEighthNote.duration) {
    eraseBeam(io, cursor);
  }
  if (isValueKey(key, kHalfNote)) {
    redraw(io, cursor, true);
    duration = kHalfNote.duration;
  }
  if (isValueKey(key, kQuarterNote)) {
    redraw(io, cursor, false);
    duration = kQuarterNote.duration;
  }
  if (isValueKey(key, kEighthNote) && cursor.x != kFirstPositionX && duration == kQuarterNote.duration) {
    drawBeam(io, cursor);
    duration = kEighthNote.duration;
  }
  if (key == kKeyFix) {
    drawStem(io, cursor);
    recordNote(state.scoreTable, cursor.x, cursor.y, duration, cursor.stemTop);
    state.noteFixed = true;
  }
  if (key == kKeyPlay) return EditorOutcome::play;
  if (key == kKeyQuit) return EditorOutcome::quit;
  return std::nullopt;
}

// After a fixed note: the next position of the system, the first of the
// next system, or the end of the score.
bool moveOn(ProgramState& state, DisplayServices& io) {
  NoteCursor& cursor = state.cursor;
  Duration& duration = state.duration;
  state.noteFixed = false;
  if (cursor.x < kLastMoveOnX && duration == kEighthNote.duration) {
    cursor.x += kPositionWidth;
    drawNote(io, cursor, false);
    drawBeam(io, cursor);
  } else if (cursor.x < kLastMoveOnX && duration == kQuarterNote.duration) {
    cursor.x += kPositionWidth;
    drawNote(io, cursor, false);
  } else if (cursor.x < kLastMoveOnX && duration == kHalfNote.duration) {
    cursor.x += kPositionWidth;
    drawNote(io, cursor, true);
  } else if (cursor.x >= kLastMoveOnX && cursor.y < kThirdSystemBandTop) {
    // A beam never crosses systems: an eighth note starts the next one as a quarter.
    if (duration == kEighthNote.duration) duration = kQuarterNote.duration;
    cursor.y += kSystemHeight;
    cursor.yMax += kSystemHeight;
    cursor.yMin += kSystemHeight;
    cursor.stemTop += kSystemHeight;
    cursor.x = kFirstPositionX;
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
