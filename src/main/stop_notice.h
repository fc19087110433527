#pragma once
// Why the program stopped, for whoever watches the run from outside.
#include "machine/display_services.h"
#include "main/notices.h"

namespace cantorivelle {

// As each report that stops the program is shown, gives its message, on one line, to `notices`.
void noticeStopReports(DisplayServices& io, Notices& notices);

}  // namespace cantorivelle
