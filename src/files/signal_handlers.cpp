#include "files/signal_handlers.h"

#include <csignal>

namespace cantorivelle {

void setSignalHandler(std::initializer_list<int> signals, void (*handler)(int), int flags) {
  for (const int signalNumber : signals) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace cantorivelle
