/*
 * Holds an image's camera, features and grid index together and keeps them consistent as any of
 * them is replaced. A new image or camera changes the size and so rebuilds the outline, while new
 * features rebuild the grid with its old cell size. The grid spans the feature vector's own
 * storage and reorders it, so positions in the list hold only until the next rebuild. Pose ids
 * reach the features by testing each position against the pose slots.
 */
#include "features/Frame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/Saturate.h"
#include "core/ScratchPool.h"

namespace kelm {

Frame::~Frame() {
    // A pooled image lives on, but what was worked out from its pixels ends with the frame.
    if (image_) core::scratchRelease(image_.get());
}

FramePtr Frame::clone(const Ref<const Frame>& source, int poseId) {
    if (!source || poseId == kNoPose || source->poseCount_ != 1) return {};

    FramePtr copy = makeRef<Frame>();
    copy->source_ = source;
    copy->id_ = source->id_;
    copy->setImage(source->image_);
    // Repeats the source's size because the image may be null, or the source's camera may have
    // been given another size since.
    copy->setImageSize(source->imageSize().width, source->imageSize().height);

    copy->copyPoses(*source);
    copy->slots_[0].id = poseId;
    copy->dominantPoseId_ = poseId;

    copy->features_ = source->features_;
    copy->buildGridIndex(source->gridCellSize());
    // Numbering has to follow the grid, which reorders the features.
    copy->numberFeatures();
    for (FeaturePoint& point : copy->features_) point.objectId = poseId;
    return copy;
}

void Frame::setImage(ImagePtr image) {
    image_ = std::move(image);
    if (image_) setImageSize(image_->width(), image_->height());
}

Size Frame::imageSize() const {
    return camera_.imageSize();
}

void Frame::setImageSize(int width, int height) {
    camera_.resize(static_cast<float>(width), static_cast<float>(height));
    rebuildOutline();
}

void Frame::setCamera(const Camera& camera) {
    camera_ = camera;
    rebuildOutline();
}

void Frame::rebuildOutline() {
    const Rect bounds(imageSize());
    outline_.clear();
    for (const Point2D corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomRight(), bounds.bottomLeft()}) {
        outline_.addPoint(camera_.pixelRay(corner));
    }
}

bool Frame::containsPoint(Point2D point, int margin) const {
    const auto inside = [margin](int coordinate, int side) {
        // A margin of 8 on a side of 640 admits 8 to 631.
        return margin <= coordinate && margin < side - coordinate;
    };
    const Size size = imageSize();
    return inside(point.x, size.width) && inside(point.y, size.height);
}

void Frame::setFeatures(std::vector<FeaturePoint> features) {
    features_ = std::move(features);
    // Built after the move, since the index spans the new storage; the old index is asked for
    // nothing but its cell size.
    buildGridIndex(gridCellSize());
}

void Frame::numberFeatures() {
    uint16_t position = 0;
    for (FeaturePoint& point : features_) point.level = ++position;
}

int Frame::updateObjectIds() {
    std::map<int, int> counts;
    for (FeaturePoint& point : features_) {
        point.objectId = poseAt(point.position());
        if (point.objectId != kNoPose) ++counts[point.objectId];
    }

    dominantPoseId_ = kNoPose;
    int largest = 0;
    // The map runs through the ids in ascending order and a tie does not replace the leader, so
    // the lowest id wins.
    for (const auto& [poseId, count] : counts) {
        if (count <= largest) continue;
        dominantPoseId_ = poseId;
        largest = count;
    }
    return largest;
}

bool Frame::selectFeaturesOfPose(int poseId, int minCount) {
    std::vector<FeaturePoint> selected;
    for (FeaturePoint& point : features_) {
        if (poseAt(point.position()) != poseId) continue;
        point.objectId = poseId;
        selected.push_back(point);
    }
    // On this exit the list stays whole, but the ids written above remain. `cmp_less` compares by
    // value, so a negative `minCount` is met even by an empty selection.
    if (std::cmp_less(selected.size(), minCount)) return false;

    setFeatures(std::move(selected));
    return true;
}

int Frame::gridRadius(int k) const {
    constexpr int kSmallestCell = 32;
    const auto [width, height] = imageSize();
    if (features_.empty()) return width;

    // For 640 × 480 pixels, 300 features and k = 16 the area is 4096, so the side is 64. The width
    // is applied last and wins over the smallest cell in a narrow image.
    const double cellArea = 0.25 * k * width * height / featureCount();
    return std::min(width, std::max(kSmallestCell, saturateCast<int>(std::sqrt(cellArea))));
}

void Frame::buildGridIndex(int cellSize) {
    grid_ = cellSize > 0 ? std::make_unique<FeatureGridIndex>(features_, imageSize(), cellSize) : nullptr;
}

FeatureCursor Frame::featuresNear(Point2D point) const {
    return grid_ ? FeatureCursor(grid_->cellRange(point)) : FeatureCursor();
}

}  // namespace kelm
