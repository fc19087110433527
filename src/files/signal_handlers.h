#pragma once
// Setting the handlers of signals that end the program.
#include <initializer_list>

namespace cantorivelle {

// Puts `handler` on each of `signals`, with the sigaction `flags`.
void setSignalHandler(std::initializer_list<int> signals, void (*handler)(int), int flags = 0);

}  // namespace cantorivelle
