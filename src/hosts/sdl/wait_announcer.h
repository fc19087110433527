#pragma once
// For tests that drive the window: when CANTORIVELLE_WAIT_LOG names a file,
// the window appends one line to it as each timed wait for a key begins, at
// the moment from which a key press ends that wait. A test waits for the
// line instead of guessing when to press. Without the variable nothing is
// written.
#include "machine/pc_timer.h"

namespace cantorivelle {

class WaitAnnouncer {
 public:
  WaitAnnouncer();
  ~WaitAnnouncer();
  WaitAnnouncer(const WaitAnnouncer&) = delete;
  WaitAnnouncer& operator=(const WaitAnnouncer&) = delete;

  // A wait for a key press until `deadline`, from `now`, has begun.
  void waitBegan(Cycles now, Cycles deadline);

 private:
  int fd_ = -1;
};

}  // namespace cantorivelle
