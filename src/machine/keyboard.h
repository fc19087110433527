#pragma once
// The keyboard buffer. Each entry is the text one key press reads as: one
// character, or a zero byte and the scan code of an extended key. Every
// press is also counted, those that add no entry (Shift, Ctrl or Alt alone)
// included, since any press ends a timed wait.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace cantorivelle {

class KeyboardBuffer {
 public:
  // Far more than anyone types ahead; past it a press is dropped, as a full
  // PC keyboard buffer drops it, so a stuck key cannot grow memory forever.
  static constexpr std::size_t kCapacity = 4096;

  // A press that reads as `text`; an empty text adds no entry.
  void press(const std::string& text);
  // An entry whose press was already counted (text that a key press typed).
  void enqueue(const std::string& text);
  // The oldest entry, removed; an empty text when there is none.
  std::string take();
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  std::uint64_t pressCount() const { return pressCount_; }

  static std::string extendedKey(std::uint8_t scanCode) { return std::string(1, '\0') + char(scanCode); }

 private:
  std::deque<std::string> entries_;
  std::uint64_t pressCount_ = 0;
};

}  // namespace cantorivelle
