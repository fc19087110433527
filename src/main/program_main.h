#pragma once

namespace cantorivelle {

// The program as its executable runs it: command line, host, run, outputs.
// Returns the exit status.
int programMain(int argc, const char* const* argv);

}  // namespace cantorivelle
