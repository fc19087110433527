#pragma once
// Everything the graphics screen shows: the three grand staves, and the
// shapes notes are built from, all at the NoteCursor's coordinates.
#include "machine/display_services.h"
#include "program/score_types.h"

namespace cantorivelle {

// The 30 staff lines, green upper and yellow lower staves, to kStaffEndX.
void drawStaves(DisplayServices& io);

// The 11 x 11 note box in bright white: an outline when hollow, else filled.
void drawNote(DisplayServices& io, const NoteCursor& cursor, bool hollow);
// The box area filled black, staff lines inside it included.
void eraseNote(DisplayServices& io, const NoteCursor& cursor);
// From the box's bottom right corner up to the stem top, in the drawing colour.
void drawStem(DisplayServices& io, const NoteCursor& cursor);
// The beam from the stem of the note before to this note's stem.
void drawBeam(DisplayServices& io, const NoteCursor& cursor);
void eraseBeam(DisplayServices& io, const NoteCursor& cursor);

}  // namespace cantorivelle
