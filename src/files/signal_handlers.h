#pragma once
// Setting the handlers of signals that end the program.
#include <initializer_list>

namespace cantorivelle {

// Puts `handler` on each of `signals`, with the sigaction `flags`.
void setSignalHandler(std::initializer_list<int> signals, void (*handler)(int), int flags = 0);

// A signal that ends the run (Ctrl+C, a kill, a hang-up) has come: what
// waits for something that may never come, such as a FIFO's reader, gives
// up. The first is safe in a signal handler.
void noteEndingSignal() noexcept;
bool endingSignalCame() noexcept;

}  // namespace cantorivelle
