#pragma once
// What a replaced file keeps beyond its mode: its ACL and extended attributes.
#include <stdexcept>

namespace cantorivelle {

class AttributesNotKept : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Gives `to` the access ACL and the extended attributes of `from`, as
// careful editors do when they replace a file. `from` may be an O_PATH
// descriptor when the old file cannot be read: it then keeps its ACL, and
// only the extended attributes the system lets be read without reading the
// file. Throws AttributesNotKept with the reason.
void copyAclAndAttributes(int from, int to);

}  // namespace cantorivelle
