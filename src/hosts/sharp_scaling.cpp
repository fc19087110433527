/*
 * Fits a 4:3 area into the window with integer arithmetic; integerScaling then replaces that area
 * with the source times its multiples and centres it again.
 */
#include "hosts/sharp_scaling.h"

#include <algorithm>

namespace cantorivelle {

SharpScaling sharpScaling(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight) {
  SharpScaling scaling;
  PictureArea& area = scaling.area;
  area.width = windowWidth;
  area.height = windowHeight;
  // Cross-multiplied to compare ratios without fractions: 1920x1080 gives 5760 > 4320, so the
  // width becomes 1440.
  if (windowWidth * 3 > windowHeight * 4) {
    area.width = windowHeight * 4 / 3;
  } else {
    area.height = windowWidth * 3 / 4;
  }
  area.x = (windowWidth - area.width) / 2;
  area.y = (windowHeight - area.height) / 2;
  scaling.wholeX = std::max(1, area.width / sourceWidth);
  scaling.wholeY = std::max(1, area.height / sourceHeight);
  return scaling;
}

SharpScaling integerScaling(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight) {
  SharpScaling scaling = sharpScaling(sourceWidth, sourceHeight, windowWidth, windowHeight);
  if (sourceWidth * 3 == sourceHeight * 4) scaling.wholeX = scaling.wholeY = std::min(scaling.wholeX, scaling.wholeY);
  PictureArea& area = scaling.area;
  area.width = sourceWidth * scaling.wholeX;
  area.height = sourceHeight * scaling.wholeY;
  // Multiples stay at least 1, so a 640-wide source in a 600-wide window gets x = -20.
  area.x = (windowWidth - area.width) / 2;
  area.y = (windowHeight - area.height) / 2;
  return scaling;
}

}  // namespace cantorivelle
