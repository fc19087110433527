#pragma once
// The smoothing past a whole multiple. Each pixel of the target takes the
// mean of the source over the part of it that the pixel covers: the picture
// that enlarging by nearest neighbour to the largest whole multiple, then
// shrinking that by averaging, would give (the blocks are the same). A line
// then keeps its weight wherever it falls, to within a rounding, where
// linear filtering spreads it by its phase, up to a fifth heavier.
//
// Done here rather than by pixman's separable convolution, which gives the
// same picture with its phases rounded but takes ten times as long: 10 to
// 60 ms a picture, more than a refresh.
#include <cstdint>
#include <vector>

namespace cantorivelle {

class AreaScaler {
 public:
  // Pixels are 0xRRGGBB (the top byte is ignored), rows without padding;
  // every size at least 1. `target` holds targetWidth x targetHeight.
  void scale(const std::uint32_t* source, int sourceWidth, int sourceHeight, std::uint32_t* target,
             int targetWidth, int targetHeight);

  // How much of one source pixel each target pixel on an axis takes.
  struct Taps {
    std::vector<int> first;                 // the first source pixel of each target pixel
    std::vector<int> count;                 // how many it takes
    std::vector<std::uint32_t> weights;     // kWeightOne in all for each, `count` at a time
    std::vector<std::size_t> firstWeight;   // where each one's weights begin
  };
  static constexpr std::uint32_t kWeightOne = 1u << 16;
  static Taps tapsFor(int sourceSize, int targetSize);

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
  Taps across_, down_;
  std::vector<std::uint16_t> rows_;  // the source scaled across: 8.8 fixed point, three channels a pixel
  std::vector<std::uint32_t> channels_;  // one source row, three channels a pixel
  std::vector<std::uint32_t> sums_;      // one target row, before its rounding
};

}  // namespace cantorivelle
