// Feeds arbitrary bytes as key presses to the whole program on the simulated
// machine, checking its invariants before every key it reads. Out-of-screen
// drawing shows up under AddressSanitizer.
#include <cstdio>
#include <cstdlib>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    cantorivelle::runProgramChecked(data, size);
  } catch (const cantorivelle::InvariantViolation& violation) {
    std::fprintf(stderr, "invariant violated: %s\n", violation.what());
    std::abort();
  }
  return 0;
}
