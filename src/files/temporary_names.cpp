#include "files/temporary_names.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace cantorivelle {
namespace {

constexpr std::size_t kSlots = 16;
constexpr std::size_t kNameBytes = 256;

// A slot is claimed before it is filled, so that two threads never take
// the same one, and only a filled one is removed.
enum SlotState : int { kFree, kFilling, kFilled };

struct Slot {
  std::atomic<int> state{kFree};
  int folderFd = -1;
  char name[kNameBytes] = {};
};
std::array<Slot, kSlots> slots;

}  // namespace

int rememberTemporary(int folderFd, const std::string& name) {
  if (name.size() >= kNameBytes) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kFilled);
    return static_cast<int>(i);
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) slots[slot].state.store(kFree);
}

void removeAllTemporaries() noexcept {
  for (Slot& slot : slots) {
    int expected = kFilled;
    if (slot.state.compare_exchange_strong(expected, kFree)) unlinkat(slot.folderFd, slot.name, 0);
  }
}

std::string randomLetters(std::size_t count) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<unsigned char> random(count);
  if (getrandom(random.data(), count, 0) != static_cast<ssize_t>(count)) {
    // No random source yet (early at boot): still a different name each call.
    static std::atomic<unsigned> counter{0};
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (std::size_t i = 0; i < count; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 4 % 32));
  }
  std::string letters;
  for (const unsigned char byte : random) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace cantorivelle
