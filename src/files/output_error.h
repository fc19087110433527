#pragma once
#include <stdexcept>

namespace cantorivelle {

// An output that cannot be written: the message names the path and the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cantorivelle
