#pragma once
// The one table of the score's rules, read by the editor, the drawing, the
// score table, the file formats and the tests: the note values in each of
// their units, the geometry of the three systems on the screen, and the
// editor's keys.
#include <array>
#include <cstdint>
#include <string_view>

namespace cantorivelle {

// The current note value, as the editor keeps it and hands it to recordNote.
using Duration = float;

// One note value in each unit a part of the program counts it in.
struct NoteValue {
  Duration duration;          // 2, 1 or 0.5
  std::int16_t lengthTicks;   // clock ticks in the ScoreTable and at the speaker
  int eighths;                // eighth notes it spans in notation
  std::string_view key;       // the editor's key that makes a note this value,
  std::string_view upperKey;  // which acts in upper case too
};

inline constexpr NoteValue kHalfNote{2, 6, 4, "b", "B"};
inline constexpr NoteValue kQuarterNote{1, 3, 2, "n", "N"};
inline constexpr NoteValue kEighthNote{0.5f, 2, 1, "c", "C"};
// Longest first: the order in which a length is matched to a value.
inline constexpr std::array<NoteValue, 3> kNoteValues{kHalfNote, kQuarterNote, kEighthNote};

// A length is the duration times 3, rounded to the nearest, halves to even
// (an eighth's 1.5 gives 2).
inline constexpr int kLengthTicksPerDuration = 3;
inline constexpr Duration kStartDuration = kQuarterNote.duration;
// What a row never fixed holds; playback and the files stop before it.
inline constexpr std::int16_t kUnfixedLengthTicks = 6;

// The value of a length in the table; any other length counts as a quarter.
constexpr const NoteValue& noteValueOfLength(int lengthTicks) {
  for (const NoteValue& value : kNoteValues) {
    if (value.lengthTicks == lengthTicks) return value;
  }
  return kQuarterNote;
}

constexpr bool isNoteValue(Duration duration) {
  for (const NoteValue& value : kNoteValues) {
    if (value.duration == duration) return true;
  }
  return false;
}

constexpr bool isNoteLength(int lengthTicks) {
  for (const NoteValue& value : kNoteValues) {
    if (value.lengthTicks == lengthTicks) return true;
  }
  return false;
}

// The editor's other keys, compared as exact one-character texts.
inline constexpr std::string_view kKeyDown = "2";  // one step lower: keypad 2
inline constexpr std::string_view kKeyUp = "8";    // one step higher: keypad 8
inline constexpr std::string_view kKeyFix = " ";
inline constexpr std::string_view kKeyPlay = "s";  // lower case only, as "q"
inline constexpr std::string_view kKeyQuit = "q";

// The editor's keys as the user is told of them: the README's table, --help
// and the page's keys (its line of keys and its on-screen keys) are made from it.
struct EditorKey {
  std::string_view key;         // what the editor compares
  std::string_view named;       // how the key is named in full
  std::string_view does;        // what it does, in full
  std::string_view shown;       // the key's short name
  std::string_view briefly;     // what it does, in a word or two
  std::string_view touchLabel;  // the on-screen key's label
};

inline constexpr std::array<EditorKey, 8> kEditorKeys{{
    {kKeyUp, "keypad 8 (Num Lock on), or 8", "moves the note one step up", "8", "up", "8 \u2191"},
    {kKeyDown, "keypad 2 (Num Lock on), or 2", "moves the note one step down", "2", "down", "2 \u2193"},
    {kHalfNote.key, "b", "makes the note a half note (hollow box)", "b", "half note", "b \u00BD"},
    {kQuarterNote.key, "n", "makes it a quarter note (filled box)", "n", "quarter note", "n \u00BC"},
    {kEighthNote.key, "c", "makes it an eighth note, beamed to the note before", "c", "eighth note", "c \u215B"},
    {kKeyFix, "space", "fixes the note and moves on to the next position", "space", "fix the note", "Fix"},
    {kKeyPlay, "s", "ends the melody and plays it", "s", "play", "s Play"},
    {kKeyQuit, "q", "quits without playing", "q", "quit", "q Quit"},
}};

// The score on the screen, in pixels, y growing downwards. Three systems of
// 40 positions, row = k + 40 x s of the ScoreTable for position k = 1 .. 40
// (x = 15 k) of system s = 0 .. 2 (stem top 30, 170, 310).
inline constexpr int kSystems = 3;
inline constexpr int kPositionsPerSystem = 40;
inline constexpr int kScorePositions = kSystems * kPositionsPerSystem;
inline constexpr float kPositionWidth = 15;
inline constexpr float kFirstPositionX = kPositionWidth;
inline constexpr float kLastMoveOnX = 590;  // a box left of it moves on within its system: x = 585 does
inline constexpr float kSystemHeight = 140;
inline constexpr float kFirstStemTop = 30;  // the beam line above the first system, where stems end
// The band of box tops in a system: yMin and yMax below its stem top.
inline constexpr float kBandTopBelowStemTop = 10;
inline constexpr float kBandBottomBelowStemTop = 120;
inline constexpr float kThirdSystemBandTop = kFirstStemTop + 2 * kSystemHeight + kBandTopBelowStemTop;
inline constexpr float kStepPixels = 5;  // one diatonic step
// A box's pitch is its offset y - (stemTop - 30), the same in every system:
// 40 at the top of the band (G5), 150 at the bottom (F2).
inline constexpr float kOffsetOriginAboveStemTop = 30;

// The shapes notes are built from.
inline constexpr float kBoxSize = 10;         // the box spans x .. x + 10, both included
inline constexpr float kBeamLeftOfBox = 5;    // to the stem of the note before
// The staves: five lines 10 apart, the lower staff 60 below the upper, each
// system 140 below the one before.
inline constexpr float kFirstStaffLineY = 50;
inline constexpr float kStaffLinesGap = 10;
inline constexpr int kLinesPerStaff = 5;
inline constexpr float kLowerStaffBelowUpper = 60;
inline constexpr float kStaffEndX = 680;  // beyond the screen's right edge: clipped

}  // namespace cantorivelle
