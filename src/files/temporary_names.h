#pragma once
// Named temporary files, for file systems without unnamed ones. Each is
// remembered until it is renamed or removed, so that a signal that ends the
// program can still remove it: removeAllTemporaries() is async-signal-safe.
// The keeper's worker thread and the run's own thread both make them.
#include <cstddef>
#include <string>

namespace cantorivelle {

// Remembers `name` in the folder `folderFd`; returns its slot, or -1 when
// none is free (the file is then only removed by its owner).
int rememberTemporary(int folderFd, const std::string& name);
void forgetTemporary(int slot);
// Removes every remembered file. Safe in a signal handler.
void removeAllTemporaries() noexcept;

// `count` letters and digits from the system's random source, to make a
// temporary name that no other run guesses.
std::string randomLetters(std::size_t count);

}  // namespace cantorivelle
