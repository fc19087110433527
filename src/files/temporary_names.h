#pragma once
// Named temporary files, for file systems without unnamed ones. Each is
// remembered until it is renamed or removed, so that a signal that ends the
// program can still remove it: removeAllTemporaries() is async-signal-safe.
#include <string>

namespace cantorivelle {

// Remembers `name` in the folder `folderFd`; returns its slot, or -1 when
// none is free (the file is then only removed by its owner).
int rememberTemporary(int folderFd, const std::string& name);
void forgetTemporary(int slot);
// Removes every remembered file. Safe in a signal handler.
void removeAllTemporaries() noexcept;

}  // namespace cantorivelle
