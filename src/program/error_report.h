#pragma once
// How the program stops on an error, in the PC's own words.
#include <functional>
#include <string>

#include "machine/display_services.h"

namespace cantorivelle {

// The PC's report of an illegal function call in `where`.
StopReport illegalFunctionCallReport(const std::string& where);

// Runs `part` of the program. An illegal function call in it stops the
// program with its report, and the run ends with error 5.
void reportingErrors(DisplayServices& io, const std::function<void()>& part);

}  // namespace cantorivelle
