#include "main/melody_keeper.h"

#include "files/kept_melodies.h"
#include "files/output_file.h"
#include "files/quoted_path.h"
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
  notices_.notice("warning: " + reason + "; the melody " + whatIsKept(), NoticeKind::warning);
}

std::string MelodyKeeper::whatIsKept() const {
  if (!path_) return "will not be kept";
  const std::string where = "is kept in " + quotedPath(path_->string());
  return usable_ ? where : where + " only up to its note " + std::to_string(keptNotes_);
}

// The name is taken when the first note is kept, so that a run that fixes
// none leaves nothing; a name another run takes meanwhile is left to it.
std::filesystem::path MelodyKeeper::keepAsNewFile(const std::vector<std::uint8_t>& bytes) const {
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path path = freshKeptMelodyPath(folder_, stem_);
    try {
      writeOutputFile(path.string(), bytes, Placing::asNewFileOnly);
      return path;
    } catch (const OutputNameTaken&) {
      if (attempt == 100) throw;
    }
  }
}

void MelodyKeeper::keep(const ScoreTable& table) {
  if (!usable_) return;
  const std::size_t notes = melodyNotes(table).size();
  if (notes == keptNotes_) return;
  std::optional<std::vector<std::uint8_t>> bytes = encodeMidi(table);
  if (!bytes) return;
  try {
    if (path_) {
      writeOutputFile(path_->string(), std::move(*bytes));
    } else {
      path_ = keepAsNewFile(*bytes);
      notices_.melodyKeptIn(path_->string());
    }
  } catch (const std::exception& error) {
    giveUp(error.what());
    return;
  }
  keptNotes_ = notes;
}

void MelodyKeeper::finish(const ScoreTable& table) {
  keep(table);
  if (path_) notices_.notice("the melody " + whatIsKept());
}

}  // namespace cantorivelle
