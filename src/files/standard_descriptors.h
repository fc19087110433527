#pragma once
// Standard input, output and error as the program found them.
namespace cantorivelle {

// Reopens each of descriptors 0-2 that is closed on /dev/null, so that the
// next file opened cannot take its number (and notices or keys go into an
// output file), and remembers which were closed. Throws std::system_error
// when that cannot be done: the program must not run on then.
void keepStandardDescriptorsOpen();
// Whether descriptor `fd` (0-2) was closed when the program started.
bool standardDescriptorWasClosed(int fd);
// "standard output" for 1, and so on.
const char* standardDescriptorName(int fd);

}  // namespace cantorivelle
