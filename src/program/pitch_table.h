#pragma once
// The pitch of each staff position: the box's offset below its system's
// stem top, in 5-pixel diatonic steps, and the whole-hertz frequency the PC
// plays for it. The reference pitch names are kept for what needs the notes
// themselves rather than their frequencies.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace cantorivelle {

struct PitchEntry {
  int offset;
  std::int16_t frequencyHz;
  const char* referencePitch;  // scientific pitch notation, C4 = middle C
};

inline constexpr std::array<PitchEntry, 23> kPitchTable = {{
    {40, 783, "G5"},  {45, 698, "F5"},  {50, 659, "E5"},  {55, 587, "D5"},  {60, 523, "C5"},  {65, 493, "B4"},
    {70, 440, "A4"},  {75, 392, "G4"},  {80, 349, "F4"},  {85, 329, "E4"},  {90, 293, "D4"},  {95, 261, "C4"},
    {100, 246, "B3"}, {105, 220, "A3"}, {110, 196, "G3"}, {115, 174, "F3"}, {120, 164, "E3"}, {125, 146, "D3"},
    {130, 130, "C3"}, {135, 123, "B2"}, {140, 110, "A2"}, {145, 97, "G2"},  {150, 87, "F2"},
}};

// The French names of the seven steps, by the letter of their reference pitch.
inline constexpr std::array<std::pair<char, std::string_view>, 7> kFrenchStepNames = {{
    {'C', "do"}, {'D', "ré"}, {'E', "mi"}, {'F', "fa"}, {'G', "sol"}, {'A', "la"}, {'B', "si"},
}};

// The pitch as French speakers name it, in the French octave numbering,
// where middle C is do 3 (one below the reference pitch's): "sol 4".
inline std::string frenchPitchName(const PitchEntry& entry) {
  const std::string_view reference(entry.referencePitch);
  std::string name;
  for (const auto& [letter, step] : kFrenchStepNames) {
    if (letter == reference[0]) name = step;
  }
  return name + ' ' + std::to_string(reference[1] - '0' - 1);
}

}  // namespace cantorivelle
