#include "files/temporary_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>


namespace cantorivelle {
namespace {

constexpr std::size_t kSlots = 16;
constexpr std::size_t kNameBytes = 256;

struct Slot {
  std::atomic<bool> used{false};
  int folderFd = -1;
  char name[kNameBytes] = {};
};
std::array<Slot, kSlots> slots;

}  // namespace

int rememberTemporary(int folderFd, const std::string& name) {
  if (name.size() >= kNameBytes) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.used.load()) continue;
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) slots[slot].used.store(false);
}

void removeAllTemporaries() noexcept {
  for (Slot& slot : slots) {
    if (slot.used.exchange(false)) unlinkat(slot.folderFd, slot.name, 0);
  }
}

}  // namespace cantorivelle
