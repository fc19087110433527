#include "hosts/sdl/area_scaling.h"

#include <algorithm>

namespace cantorivelle {

// In units where a source pixel is targetSize long and a target pixel
// sourceSize long, every edge falls on a whole number: the overlaps, and so
// the weights, are exact before their rounding to 16 bits.
AreaScaler::Taps AreaScaler::tapsFor(int sourceSize, int targetSize) {
  Taps taps;
  const long long source = sourceSize, target = targetSize;
  for (long long i = 0; i < target; ++i) {
    const long long begin = i * source, end = begin + source;  // the target pixel, in those units
    const int first = static_cast<int>(begin / target);
    const int last = static_cast<int>(std::min<long long>((end - 1) / target, source - 1));
    taps.first.push_back(first);
    taps.count.push_back(last - first + 1);
    taps.firstWeight.push_back(taps.weights.size());
    std::uint32_t given = 0;
    for (int k = first; k <= last; ++k) {
      const long long overlap = std::min(end, (k + 1) * target) - std::max(begin, k * target);
      // The last takes what rounding left, so that each pixel's weights make one exactly.
      const std::uint32_t weight =
          k == last ? kWeightOne - given : static_cast<std::uint32_t>((overlap * kWeightOne + source / 2) / source);
      taps.weights.push_back(weight);
      given += weight;
    }
  }
  return taps;
}

void AreaScaler::scale(const std::uint32_t* source, int sourceWidth, int sourceHeight, std::uint32_t* target,
                       int targetWidth, int targetHeight) {
  if (sourceWidth != sourceWidth_ || targetWidth != targetWidth_) across_ = tapsFor(sourceWidth, targetWidth);
  if (sourceHeight != sourceHeight_ || targetHeight != targetHeight_) down_ = tapsFor(sourceHeight, targetHeight);
  sourceWidth_ = sourceWidth, sourceHeight_ = sourceHeight, targetWidth_ = targetWidth, targetHeight_ = targetHeight;
  const std::size_t rowLength = static_cast<std::size_t>(targetWidth) * 3;
  rows_.resize(rowLength * sourceHeight);

  // Across first, on the source's fewer rows; each channel kept to 1/256.
  std::vector<std::uint32_t>& channels = channels_;
  channels.resize(static_cast<std::size_t>(sourceWidth) * 3);
  for (int y = 0; y < sourceHeight; ++y) {
    const std::uint32_t* in = source + static_cast<std::size_t>(y) * sourceWidth;
    for (int x = 0; x < sourceWidth; ++x) {
      channels[3 * x] = (in[x] >> 16) & 0xFF;
      channels[3 * x + 1] = (in[x] >> 8) & 0xFF;
      channels[3 * x + 2] = in[x] & 0xFF;
    }
    std::uint16_t* out = rows_.data() + rowLength * y;
    for (int x = 0; x < targetWidth; ++x) {
      std::uint32_t red = 0x80, green = 0x80, blue = 0x80;
      const std::uint32_t* weight = across_.weights.data() + across_.firstWeight[x];
      const std::uint32_t* pixel = channels.data() + 3 * across_.first[x];
      for (int k = 0; k < across_.count[x]; ++k, pixel += 3) {
        red += weight[k] * pixel[0];
        green += weight[k] * pixel[1];
        blue += weight[k] * pixel[2];
      }
      out[3 * x] = static_cast<std::uint16_t>(red >> 8);
      out[3 * x + 1] = static_cast<std::uint16_t>(green >> 8);
      out[3 * x + 2] = static_cast<std::uint16_t>(blue >> 8);
    }
  }

  // Then down, a whole row at a time (255 * 256 * kWeightOne fits 32 bits).
  std::vector<std::uint32_t>& sum = sums_;
  sum.resize(rowLength);
  for (int y = 0; y < targetHeight; ++y) {
    std::fill(sum.begin(), sum.end(), 0u);
    const std::uint32_t* weight = down_.weights.data() + down_.firstWeight[y];
    for (int k = 0; k < down_.count[y]; ++k) {
      const std::uint16_t* row = rows_.data() + rowLength * (down_.first[y] + k);
      for (std::size_t i = 0; i < rowLength; ++i) sum[i] += weight[k] * row[i];
    }
    std::uint32_t* out = target + static_cast<std::size_t>(y) * targetWidth;
    for (int x = 0; x < targetWidth; ++x) {
      const auto channel = [&](int c) { return (sum[3 * x + c] + (1u << 23)) >> 24; };
      out[x] = channel(0) << 16 | channel(1) << 8 | channel(2);
    }
  }
}

}  // namespace cantorivelle
