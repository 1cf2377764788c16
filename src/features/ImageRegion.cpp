/*
 * Sets a region's rectangle or corners and trims it to an image, keeping `valid` in step with
 * whether anything is enclosed.
 */
#include "features/ImageRegion.h"

#include <algorithm>

namespace kelm {

// Leaves `relative` unchanged.
void ImageRegion::setPixelRect(Point2D topLeft, Point2D bottomRight) {
    valid = bottomRight.x > topLeft.x && bottomRight.y > topLeft.y;
    if (valid) rect = Rect(topLeft, bottomRight);
}

void ImageRegion::setRelativeRect(const Vector2D& topLeft, const Vector2D& bottomRight) {
    valid = relative = bottomRight.x > topLeft.x && bottomRight.y > topLeft.y;
    if (valid) corners = {topLeft, bottomRight};
}

void ImageRegion::clip(int width, int height) {
    rect = Rect(std::max<int>(rect.x0, 0), std::max<int>(rect.y0, 0), std::min<int>(rect.x1, width),
                std::min<int>(rect.y1, height));
    // Only ever lowers `valid`; a region that was not valid stays so.
    if (rect.width() <= 0 || rect.height() <= 0) valid = false;
}

}  // namespace kelm
