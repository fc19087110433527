/*
 * Hands key texts out oldest first; a press counts even when a full queue drops its text.
 */
#include "machine/keyboard.h"

namespace cantorivelle {

void KeyboardBuffer::press(const std::string& text) {
  ++pressCount_;
  enqueue(text);
}

void KeyboardBuffer::enqueue(const std::string& text) {
  if (!text.empty() && entries_.size() < kCapacity) entries_.push_back(text);
}

std::string KeyboardBuffer::take() {
  if (entries_.empty()) return {};
  // Moved out first, because pop_front() destroys the entry.
  std::string text = std::move(entries_.front());
  entries_.pop_front();
  return text;
}

}  // namespace cantorivelle
