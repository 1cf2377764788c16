/*
 * Takes an image to a frame with detected features, and gives detectors a default way to turn a
 * match into one weighted correspondence.
 */
#include "features/FeatureDetector.h"

#include <utility>

namespace kelm {

void FeatureDetector::addCorrespondence(const MatchRecord& match, const Frame& query,
                                        std::vector<PointCorrespondence>& correspondences,
                                        std::vector<int32_t>& weights) const {
    // If the feature is missing neither list grows, so correspondences and weights stay in step.
    const FeaturePoint* feature = match.queryFeature(query.features());
    if (!feature) return;

    correspondences.push_back({match.modelPoint, query.camera().pixelRay(feature->position())});
    weights.push_back(match.weight);
}

namespace {

FramePtr detectInto(FramePtr frame, FeatureDetector& detector, ImagePtr image, uint32_t frameId, int wanted) {
    frame->setImage(std::move(image));
    frame->setId(frameId);
    detector.detect(*frame, wanted);
    return frame;
}

}  // namespace

FramePtr detectFrame(FeatureDetector& detector, ImagePtr image, uint32_t frameId, int wanted) {
    return detectInto(makeRef<Frame>(), detector, std::move(image), frameId, wanted);
}

FramePtr detectFrame(FeatureDetector& detector, ImagePtr image, uint32_t frameId, int wanted, const Camera& camera) {
    FramePtr frame = makeRef<Frame>();
    // The camera goes in before the image, because `setImage` then resizes it to the image; set
    // afterwards, it would bring back its own size.
    frame->setCamera(camera);
    return detectInto(std::move(frame), detector, std::move(image), frameId, wanted);
}

}  // namespace kelm
