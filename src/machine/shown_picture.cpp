/*
 * Decides when a frame is due by comparing the blink phase last drawn with the phase at the given
 * clock; the difference counts only if some text cell blinks.
 */
#include "machine/shown_picture.h"

#include <algorithm>

#include "machine/text_renderer.h"

namespace cantorivelle {
namespace {

bool anyBlinking(const DisplayServices& display) {
  const auto& cells = display.text().cells();
  return std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return cell.attribute & TextCell::kBlinkBit; });
}

}  // namespace

bool ShownPicture::mustDraw(const DisplayServices& display, Cycles now) {
  bool blink = shownBlink_;
  if (display.mode() == DisplayMode::text) {
    blink = blinkVisible(tickAt(now));
    if (blink != shownBlink_) dirty_ |= anyBlinking(display);
  }
  if (!dirty_) return false;
  dirty_ = false;
  shownBlink_ = blink;
  return true;
}

Cycles ShownPicture::nextChange(const DisplayServices& display, Cycles now) {
  if (display.mode() != DisplayMode::text || !anyBlinking(display)) return kNever;
  const bool shown = blinkVisible(tickAt(now));
  // A phase lasts four ticks, so the search is short: from tick 5 (hidden) it stops at tick 8.
  for (std::uint64_t tick = tickAt(now) + 1;; ++tick) {
    if (blinkVisible(tick) != shown) return tick * kCyclesPerTick;
  }
}

}  // namespace cantorivelle
