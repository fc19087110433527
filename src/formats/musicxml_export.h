#pragma once
// The melody as notation: a MusicXML score (partwise, one part on a grand
// staff), for a notation editor. Each note stands on the staff it is drawn
// nearest on the screen, the screen's systems are the score's, and the
// measures are 4/4 with ties across bar lines; a system may end on a shorter
// measure, whose meter change is not printed.
#include <optional>
#include <string>

#include "program/score_types.h"

namespace cantorivelle {

// The document's text; nothing when no note was fixed.
std::optional<std::string> encodeMusicXml(const ScoreTable& table);

}  // namespace cantorivelle
