#include "main/melody_keeper.h"

#include <iostream>

#include "files/kept_melodies.h"
#include "files/output_file.h"
#include "formats/melody_notes.h"
#include "formats/midi_export.h"

namespace cantorivelle {

void MelodyKeeper::start() {
  stem_ = keptMelodyStem(startTime_);
  usable_ = true;
  try {
    folder_ = keptMelodiesFolder();
    prepareKeptMelodiesFolder(folder_);
  } catch (const KeptMelodyError& error) {
    giveUp(error.what());
  }
}

void MelodyKeeper::giveUp(const std::string& reason) {
  usable_ = false;
  std::cerr << "cantorivelle: warning: " << reason << "; the melody " << whatIsKept() << '\n';
}

std::string MelodyKeeper::whatIsKept() const {
  if (!path_) return "will not be kept";
  return "is kept in " + path_->string() + (usable_ ? "" : " only up to its note " + std::to_string(keptNotes_));
}

void MelodyKeeper::keep(const ScoreTable& table) {
  if (!usable_) return;
  const std::size_t notes = melodyNotes(table).size();
  if (notes == keptNotes_) return;
  std::optional<std::vector<std::uint8_t>> bytes = encodeMidi(table);
  if (!bytes) return;
  // The name is taken when the first note is kept: a run that fixes none leaves nothing.
  const std::filesystem::path path = path_ ? *path_ : freshKeptMelodyPath(folder_, stem_);
  try {
    writeOutputFile(path.string(), std::move(*bytes));
  } catch (const std::exception& error) {
    giveUp(error.what());
    return;
  }
  path_ = path;
  keptNotes_ = notes;
}

void MelodyKeeper::finish(const ScoreTable& table) {
  keep(table);
  if (path_) std::cerr << "cantorivelle: the melody " << whatIsKept() << '\n';
}

}  // namespace cantorivelle
