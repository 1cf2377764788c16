/*
 * Checks and stores the sizes that distributors share, and does the arithmetic between pixels and
 * grid cells for them.
 */
#include "features/distributors/CandidateDistributor.h"

#include <algorithm>

namespace kelm {
namespace {

bool storeUnlessEmpty(Size& destination, Size size) {
    if (size.width < 1 || size.height < 1) return false;
    destination = size;
    return true;
}

size_t cellAlong(int position, int cellSide, int cells) {
    // The test for cells also keeps the bounds of clamp in order, which it requires.
    return cellSide > 0 && cells > 0 ? std::clamp(position / cellSide, 0, cells - 1) : 0;
}

}  // namespace

bool CandidateDistributor::setCellSize(Size size) {
    return storeUnlessEmpty(cellSize_, size);
}

bool CandidateDistributor::setImageSize(Size size) {
    return storeUnlessEmpty(imageSize_, size);
}

Size CandidateDistributor::piecesToCoverImage(Size size) const {
    if (!hasImageSize()) return {};
    // Rounds up: 640 pixels in pieces of 100 take 639 / 100 + 1 = 7. Both sides of size must be
    // above 0.
    return {(imageSize_.width - 1) / size.width + 1, (imageSize_.height - 1) / size.height + 1};
}

size_t CandidateDistributor::cellAt(int x, int y) const {
    return cellAlong(y, cellSize_.height, gridSize_.height) * gridSize_.width +
           cellAlong(x, cellSize_.width, gridSize_.width);
}

}  // namespace kelm
