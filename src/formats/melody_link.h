#pragma once
// The melody in a link: the part of the page's address after "#", short
// enough to paste anywhere. "m1:" names this form; then one letter a note,
// "A" for the top of the staves (G5) down to "W" (F2), each a diatonic step
// below the one before, in the value now pending: quarter notes to begin
// with, "b" (half), "n" (quarter) or "c" (eighth) before a note changing it,
// as the editor's keys do. "m1:EGbI" is C5, A4 as quarters, then F4 as a half.
#include <string>
#include <string_view>
#include <variant>

#include "formats/melody_typing.h"
#include "program/score_types.h"

namespace cantorivelle {

inline constexpr std::string_view kMelodyLinkPrefix = "m1:";

// The fixed notes of the table; just the prefix when there is none.
std::string encodeMelodyLink(const ScoreTable& table);

// The keys that type the link's melody in, or why the link holds none the
// editor can write. It reads untrusted text.
std::variant<TypedMelody, MelodyRefusal> typeMelodyLink(std::string_view link);

}  // namespace cantorivelle
