// Feeds arbitrary bytes to the font reader as a font file's content (gzip'd
// or plain): each is refused with a reason or read within its bounds.
#include <cstdio>
#include <cstdlib>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    cantorivelle::readFontChecked(data, size);
  } catch (const cantorivelle::InvariantViolation& violation) {
    std::fprintf(stderr, "invariant violated: %s\n", violation.what());
    std::abort();
  }
  return 0;
}
