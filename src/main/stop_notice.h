#pragma once
// Why the program stopped, for whoever watches the run from outside.
#include <iostream>

#include "machine/display_services.h"

namespace cantorivelle {

// As each report that stops the program is shown, writes its message on
// one line of `out`.
void noticeStopReports(DisplayServices& io, std::ostream& out = std::cerr);

}  // namespace cantorivelle
