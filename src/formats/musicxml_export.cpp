#include "formats/musicxml_export.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "formats/melody_notes.h"
#include "formats/midi_export.h"

namespace cantorivelle {
namespace {

constexpr int kDivisionsPerQuarter = kQuarterNote.eighths;  // a division is an eighth, the shortest value
constexpr int kMeasureEighths = 8;                           // 4/4
constexpr int kLowestUpperStaffOffset = 95;  // middle C, between the staves, belongs to the upper one

// One written note: a whole note value, or the part of one on one side of a bar line.
struct Piece {
  const PitchEntry* pitch;
  int eighths;  // 1 to 4: an eighth, a quarter, a dotted quarter or a half
  bool tiedFromBefore = false;
  bool tiedToNext = false;
  int staff() const { return pitch->offset <= kLowestUpperStaffOffset ? 1 : 2; }
};

struct Measure {
  int eighths = 0;
  bool startsSystem = false;
  std::vector<Piece> pieces;
};

// The screen's systems cut into 4/4 measures, the last of a system as long as
// what is left of it.
std::vector<Measure> measuresOf(const std::vector<MelodyNote>& melody) {
  std::vector<Measure> measures;
  int system = -1;
  for (const MelodyNote& note : melody) {
    if (note.system() != system || measures.back().eighths == kMeasureEighths) {
      measures.push_back({0, note.system() != system, {}});
      system = note.system();
    }
    int left = note.eighths();
    bool tied = false;
    while (left > 0) {
      Measure& measure = measures.back();
      const int piece = std::min(left, kMeasureEighths - measure.eighths);
      left -= piece;
      measure.pieces.push_back({note.pitch, piece, tied, left > 0});
      measure.eighths += piece;
      tied = true;
      if (left > 0) measures.push_back({});
    }
  }
  return measures;
}

void addText(pugi::xml_node parent, const char* name, const char* text) {
  parent.append_child(name).text().set(text);
}

void addText(pugi::xml_node parent, const char* name, int number) { parent.append_child(name).text().set(number); }

// What pugixml writes, appended to the file's bytes.
class BytesWriter final : public pugi::xml_writer {
 public:
  explicit BytesWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void write(const void* data, std::size_t size) override {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

void addTime(pugi::xml_node attributes, int beats, int beatType) {
  pugi::xml_node time = attributes.append_child("time");
  addText(time, "beats", beats);
  addText(time, "beat-type", beatType);
}

void addFirstAttributes(pugi::xml_node measure) {
  pugi::xml_node attributes = measure.append_child("attributes");
  addText(attributes, "divisions", kDivisionsPerQuarter);
  addText(attributes.append_child("key"), "fifths", "0");
  addTime(attributes, 4, 4);
  addText(attributes, "staves", "2");
  const char* signs[] = {"G", "F"};
  const char* lines[] = {"2", "4"};
  for (int staff = 0; staff < 2; ++staff) {
    pugi::xml_node clef = attributes.append_child("clef");
    clef.append_attribute("number") = staff + 1;
    addText(clef, "sign", signs[staff]);
    addText(clef, "line", lines[staff]);
  }
}

void addMetronome(pugi::xml_node measure) {
  pugi::xml_node direction = measure.append_child("direction");
  direction.append_attribute("placement") = "above";
  pugi::xml_node metronome = direction.append_child("direction-type").append_child("metronome");
  constexpr double kQuartersPerMinute = 60e6 / kMidiMicrosecondsPerQuarterNote;
  addText(metronome, "beat-unit", "quarter");
  addText(metronome, "per-minute", static_cast<int>(kQuartersPerMinute + 0.5));
  addText(direction, "staff", "1");
  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%.5g", kQuartersPerMinute);
  direction.append_child("sound").append_attribute("tempo") = tempo;
}

// Where the note stands on another staff, this staff has a rest of the same
// value that is not printed, so each staff shows only its own notes.
void addPiece(pugi::xml_node measure, const Piece& piece, int staff, const char* beam) {
  pugi::xml_node note = measure.append_child("note");
  const bool here = piece.staff() == staff;
  if (here) {
    pugi::xml_node pitch = note.append_child("pitch");
    const char step[] = {piece.pitch->referencePitch[0], '\0'};
    const char octave[] = {piece.pitch->referencePitch[1], '\0'};
    addText(pitch, "step", step);
    addText(pitch, "octave", octave);
  } else {
    note.append_attribute("print-object") = "no";
    note.append_child("rest");
  }
  addText(note, "duration", piece.eighths);
  if (here && piece.tiedFromBefore) note.append_child("tie").append_attribute("type") = "stop";
  if (here && piece.tiedToNext) note.append_child("tie").append_attribute("type") = "start";
  addText(note, "voice", staff);
  const char* type = piece.eighths == kEighthNote.eighths ? "eighth"
                     : piece.eighths == kHalfNote.eighths ? "half"
                                                          : "quarter";
  addText(note, "type", type);
  if (piece.eighths == kQuarterNote.eighths + kEighthNote.eighths) note.append_child("dot");
  addText(note, "staff", staff);
  if (beam != nullptr) {
    pugi::xml_node beamNode = note.append_child("beam");
    beamNode.append_attribute("number") = 1;
    beamNode.text().set(beam);
  }
  if (here && (piece.tiedFromBefore || piece.tiedToNext)) {
    pugi::xml_node notations = note.append_child("notations");
    if (piece.tiedFromBefore) notations.append_child("tied").append_attribute("type") = "stop";
    if (piece.tiedToNext) notations.append_child("tied").append_attribute("type") = "start";
  }
}

// A staff without a note in the measure shows a whole-measure rest, as piano
// scores do; notation programs also take a staff of nothing but hidden rests
// for no staff at all.
void addMeasureRest(pugi::xml_node measure, const Measure& content, int staff) {
  pugi::xml_node note = measure.append_child("note");
  note.append_child("rest").append_attribute("measure") = "yes";
  addText(note, "duration", content.eighths);
  addText(note, "voice", staff);
  addText(note, "staff", staff);
}

// One staff's voice through a measure. Eighths that follow one another on the
// staff are beamed; a lone one keeps its flag.
void addVoice(pugi::xml_node measure, const Measure& content, int staff) {
  const std::vector<Piece>& pieces = content.pieces;
  if (std::none_of(pieces.begin(), pieces.end(), [&](const Piece& piece) { return piece.staff() == staff; })) {
    addMeasureRest(measure, content, staff);
    return;
  }
  auto isEighthHere = [&](std::size_t i) {
    return i < pieces.size() && pieces[i].staff() == staff && pieces[i].eighths == kEighthNote.eighths;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const char* beam = nullptr;
    if (isEighthHere(i)) {
      const bool before = i > 0 && isEighthHere(i - 1);
      const bool after = isEighthHere(i + 1);
      if (before && after) beam = "continue";
      else if (after) beam = "begin";
      else if (before) beam = "end";
    }
    addPiece(measure, pieces[i], staff, beam);
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeMusicXml(const ScoreTable& table) {
  const std::vector<MelodyNote> melody = melodyNotes(table);
  if (melody.empty()) return std::nullopt;
  const std::vector<Measure> measures = measuresOf(melody);

  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  document.append_child(pugi::node_doctype)
      .set_value(
          "score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
          "\"http://www.musicxml.org/dtds/partwise.dtd\"");
  pugi::xml_node score = document.append_child("score-partwise");
  score.append_attribute("version") = "3.1";
  addText(score.append_child("work"), "work-title", "Cantorivelle");
  addText(score.append_child("identification").append_child("encoding"), "software", "Cantorivelle");
  // A small staff (4.4 mm high), so that a screen's system fits on one line
  // of an A4 or Letter page even at its widest: 39 halves after a quarter,
  // every other one tied over a bar line, 20 bars. Notation programs do not
  // take a page size or measure widths from the file alike, but they all
  // scale by this.
  pugi::xml_node scaling = score.append_child("defaults").append_child("scaling");
  addText(scaling, "millimeters", "4.4");
  addText(scaling, "tenths", "40");
  pugi::xml_node scorePart = score.append_child("part-list").append_child("score-part");
  scorePart.append_attribute("id") = "P1";
  addText(scorePart, "part-name", "Melody");
  pugi::xml_node instrument = scorePart.append_child("score-instrument");
  instrument.append_attribute("id") = "P1-I1";
  addText(instrument, "instrument-name", "Square lead");
  pugi::xml_node midiInstrument = scorePart.append_child("midi-instrument");
  midiInstrument.append_attribute("id") = "P1-I1";
  addText(midiInstrument, "midi-channel", "1");
  addText(midiInstrument, "midi-program", kMidiSquareLeadProgram);
  pugi::xml_node part = score.append_child("part");
  part.append_attribute("id") = "P1";

  for (std::size_t index = 0; index < measures.size(); ++index) {
    const Measure& content = measures[index];
    pugi::xml_node measure = part.append_child("measure");
    measure.append_attribute("number") = static_cast<unsigned>(index + 1);
    if (content.startsSystem && index > 0) measure.append_child("print").append_attribute("new-system") = "yes";
    if (index == 0) {
      addFirstAttributes(measure);
      addMetronome(measure);
    }
    addVoice(measure, content, 1);
    addText(measure.append_child("backup"), "duration", content.eighths);
    addVoice(measure, content, 2);
    if (index + 1 == measures.size()) {
      pugi::xml_node barline = measure.append_child("barline");
      barline.append_attribute("location") = "right";
      addText(barline, "bar-style", "light-heavy");
    }
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(64 * 1024);  // a full score takes about 40 KB
  BytesWriter writer(bytes);
  document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  return bytes;
}

}  // namespace cantorivelle
