#pragma once
// What a host's screen shows, to decide when a frame must be drawn: after
// the display changed, or when blinking text turns. Both the window and the
// page draw only then.
#include "machine/display_services.h"
#include "machine/pc_timer.h"

namespace cantorivelle {

class ShownPicture {
 public:
  // The display changed (or the picture was lost): the next look draws.
  void changed() { dirty_ = true; }
  // Whether a frame must be drawn at clock `now`; when so, it is taken as
  // drawn, in blink phase blinkPhase().
  bool mustDraw(const DisplayServices& display, Cycles now);
  bool blinkPhase() const { return shownBlink_; }
  // When the picture changes by itself next (blinking text), or kNever.
  static Cycles nextChange(const DisplayServices& display, Cycles now);

 private:
  bool dirty_ = true;
  bool shownBlink_ = true;
};

}  // namespace cantorivelle
