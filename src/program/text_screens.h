#pragma once
#include "machine/display_services.h"

namespace cantorivelle {

// The title screen, then its wait of about 5 seconds.
void showTitleScreen(DisplayServices& io);
// The key instructions, with their waits of about 2 and 5 seconds.
void showInstructionScreen(DisplayServices& io);

}  // namespace cantorivelle
