// Feeds arbitrary text to the reader of a share link's melody: each is
// refused with a reason, or its melody types back exactly.
#include <cstdio>
#include <cstdlib>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    cantorivelle::typeLinkChecked(data, size);
  } catch (const cantorivelle::InvariantViolation& violation) {
    std::fprintf(stderr, "invariant violated: %s\n", violation.what());
    std::abort();
  }
  return 0;
}
