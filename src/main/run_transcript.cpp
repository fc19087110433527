/*
 * Turns the run's events into French lines by comparing each event with what was last told. Text
 * screens are compared row by row, the editor by its note box and count of fixed notes, and
 * playback by a count of tones. After an undo or redo, restarted_ keeps the replayed start-up
 * screens silent until the editor next waits for a key with nothing typed ahead.
 */
#include "main/run_transcript.h"

#include "formats/melody_notes.h"
#include "machine/cp437.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

// The lead byte holds the top bits and each following byte six more: é, U+00E9, gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

const char* valueName(Duration duration) {
  if (duration == kHalfNote.duration) return "blanche";
  if (duration == kEighthNote.duration) return "croche";
  return "noire";
}

// The match is exact: an offset between two entries or outside the table gives null, told as "hors
// de la portée".
const PitchEntry* pitchAtOffset(float offset) {
  for (const PitchEntry& entry : kPitchTable) {
    if (static_cast<float>(entry.offset) == offset) return &entry;
  }
  return nullptr;
}

std::string notesWritten(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " note écrite" : " notes écrites");
}

}  // namespace

std::string spokenRow(const TextDisplay& text, int row) {
  std::string words;
  int dots = 0;
  // Ends the current run of dots, before each other character and at the end of the row. Three or
  // more become one ellipsis, fewer stay as they are: "Nom.....: x" reads "Nom … : x".
  const auto endDots = [&] {
    if (dots >= 3) {
      while (!words.empty() && words.back() == ' ') words.pop_back();
      words += words.empty() ? "… " : " … ";
    } else {
      words.append(static_cast<std::size_t>(dots), '.');
    }
    dots = 0;
  };
  for (int column = 0; column < TextDisplay::kColumns; ++column) {
    const std::uint8_t byte = text.cell(row, column).character;
    if (byte == '.') {
      ++dots;
      continue;
    }
    endDots();
    // Drops leading and repeated spaces, also one right after an ellipsis, which brings its own.
    if (byte == ' ' && (words.empty() || words.back() == ' ')) continue;
    appendUtf8(words, byte == 0 ? U' ' : cp437ToUnicode(byte));
  }
  endDots();
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

std::string noteBoxLine(const ProgramState& state) {
  const NoteCursor& cursor = state.cursor;
  const PitchEntry* pitch = pitchAtOffset(cursor.y - (cursor.stemTop - kOffsetOriginAboveStemTop));
  // Both divisions drop the fraction, and systems count from 0 but positions from 1: one
  // kPositionWidth past the first position on the second system gives 1 + 1 + kPositionsPerSystem.
  const int system = static_cast<int>((cursor.stemTop - kFirstStemTop) / kSystemHeight);
  const int position = static_cast<int>((cursor.x - kFirstPositionX) / kPositionWidth) + 1 + system * kPositionsPerSystem;
  return (pitch != nullptr ? frenchPitchName(*pitch) : std::string("hors de la portée")) + ", " +
         valueName(state.duration) + ", note " + std::to_string(position) + " sur " +
         std::to_string(kScorePositions);
}

// restarted_ is left alone, as it must last through the new run's start-up. fixedNotes_ needs no
// reset: the first keyAsked() in the editor sets it before it is compared.
void RunTranscript::runStarting(DisplayServices&) {
  shownRows_ = {};
  inEditor_ = false;
  box_.reset();
  tonesHeard_ = 0;
}

void RunTranscript::screenShown(const DisplayServices& io) {
  if (restarted_ || io.mode() != DisplayMode::text) return;
  std::array<std::string, TextDisplay::kRows> rows;
  bool newScreen = false;
  for (int row = 0; row < TextDisplay::kRows; ++row) {
    rows[row] = spokenRow(io.text(), row);
    // Only a row that had words and changed makes a new screen. After "A", the rows "A", "B" tell
    // just "B"; "C", "B" tell both.
    if (!shownRows_[row].empty() && rows[row] != shownRows_[row]) newScreen = true;
  }
  // A screen that grew tells its new rows; another screen is told whole.
  for (int row = 0; row < TextDisplay::kRows; ++row) {
    if (!rows[row].empty() && (newScreen || rows[row] != shownRows_[row])) sink_(rows[row]);
  }
  shownRows_ = rows;
}

void RunTranscript::keyAsked(const DisplayServices& io, const ProgramState& state) {
  // The keys typed ahead (a melody reopened or typed back, a MIDI key's
  // steps) are told by what they leave once read.
  if (io.typedAheadLeft() > 0 || io.mode() != DisplayMode::graphics) return;
  const std::size_t fixed = melodyNotes(state.scoreTable).size();
  if (!inEditor_) {
    inEditor_ = true;
    if (!restarted_) sink_(fixed > 0 ? "éditeur, " + notesWritten(fixed) : "éditeur");
    restarted_ = false;
  } else if (fixed > fixedNotes_) {
    sink_("note fixée");
  }
  fixedNotes_ = fixed;
  const Box box{state.cursor.x, state.cursor.y, state.cursor.stemTop, state.duration};
  // An empty box_ differs from any box, so the first one of a run is told even after a restart,
  // when "éditeur" is not.
  if (box_ != box) sink_(noteBoxLine(state));
  box_ = box;
}

void RunTranscript::toneStarted(const DisplayServices&, const ProgramState& state) {
  const std::vector<MelodyNote> notes = melodyNotes(state.scoreTable);
  // The nth tone is taken for the nth note; tones beyond the last note are not told.
  if (tonesHeard_ >= notes.size()) return;
  const MelodyNote& note = notes[tonesHeard_++];
  sink_("note " + std::to_string(tonesHeard_) + " sur " + std::to_string(notes.size()) + ", " +
        frenchPitchName(*note.pitch));
}

// Tells the new count at once, since the editor's own line is held back on the restart.
void RunTranscript::startingAgain(EditCommand command, std::size_t notes) {
  restarted_ = true;
  sink_(std::string(command == EditCommand::undo ? "note retirée, " : "note rétablie, ") + notesWritten(notes));
}

void RunTranscript::runEnded(const ProgramState&) { sink_("fin"); }

}  // namespace cantorivelle
