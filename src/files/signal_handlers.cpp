/*
 * Installs handlers through sigaction and keeps one atomic flag that is set here and not cleared
 * again.
 */
#include "files/signal_handlers.h"

#include <atomic>
#include <csignal>

namespace cantorivelle {
namespace {

std::atomic<bool> endingSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

}  // namespace

void setSignalHandler(std::initializer_list<int> signals, void (*handler)(int), int flags) {
  for (const int signalNumber : signals) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // With flags 0 there is no SA_RESTART, so a signal interrupts a blocking open() with EINTR.
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
  }
}

void noteEndingSignal() noexcept { endingSignal.store(true); }

bool endingSignalCame() noexcept { return endingSignal.load(); }

}  // namespace cantorivelle
