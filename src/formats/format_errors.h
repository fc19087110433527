#pragma once
// How the formats fail, for their callers to say where: the caller knows the
// file, a format only its bytes.
#include <stdexcept>

namespace cantorivelle {

// What was given cannot be encoded in the format (a sound too long for a
// WAV file's sizes, a picture the PNG library refuses).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A byte sink could not keep the bytes: the message is the system's reason.
class SinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cantorivelle
