#pragma once
// The band-limited step the synthesiser adds at each level change, as
// integer differences at kStepPhases + 1 sub-sample phases. The table is a
// constant made at build time (step_table_maker.cpp), so no run computes it.
//
// For a step at fraction p of a sample after sample 0, difference j is added
// to sample j - kStepHalfWidth + 1: the rise of the step over the sample
// before it. Every phase's differences sum to exactly kStepUnit.
#include <array>
#include <cstdint>

namespace cantorivelle {

inline constexpr int kStepHalfWidth = 16;  // samples on each side of a step
inline constexpr int kStepWidth = 2 * kStepHalfWidth;
inline constexpr int kStepPhases = 1024;
inline constexpr int kStepUnitBits = 15;
inline constexpr std::int64_t kStepUnit = std::int64_t{1} << kStepUnitBits;

// Every difference fits 16 bits (the maker checks): half the table a 32-bit one would be.
using StepTable = std::array<std::array<std::int16_t, kStepWidth>, kStepPhases + 1>;

extern const StepTable kStepTable;

}  // namespace cantorivelle
