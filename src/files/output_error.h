#pragma once
#include <stdexcept>

namespace cantorivelle {

// An output that cannot be written: the message names the path and the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An output given up, not failed: the program was ended while it waited for
// the output's reader. The message names it; the run still ends well.
class OutputAbandoned : public OutputError {
 public:
  using OutputError::OutputError;
};

}  // namespace cantorivelle
