#pragma once
// The melody as notation: a MusicXML score (partwise, one part on a grand
// staff), for a notation editor. Each note stands on the staff it is drawn
// nearest on the screen, the screen's systems are the score's, and the
// measures are 4/4 with ties across bar lines; a system may end on a shorter
// measure, which holds only what is left of it, with no other meter. A staff
// without a note in a measure shows a whole-measure rest.
#include <cstdint>
#include <optional>
#include <vector>

#include "program/score_types.h"

namespace cantorivelle {

// The document's bytes (UTF-8); nothing when no note was fixed.
std::optional<std::vector<std::uint8_t>> encodeMusicXml(const ScoreTable& table);

}  // namespace cantorivelle
