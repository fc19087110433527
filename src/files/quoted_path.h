#pragma once
// A path as a message shows it: one message stays one line, and the name
// reads back as the shell would take it.
#include <string>
#include <string_view>

namespace cantorivelle {

// `path` as it is when every character prints; otherwise in the shell's
// $'...' form, with control characters and bytes that are not UTF-8 escaped
// (\n, \t, ... or octal), as coreutils show such names. An empty path is ''.
std::string quotedPath(std::string_view path);

}  // namespace cantorivelle
