/*
 * Turns the features and matches of a frame into two flat lists of line segments. Asking for a
 * list sets a flag that tells the module to call `rebuild` for its coming frames. Readers and
 * `rebuild` take the same mutex, so a reader gets one whole drawing, or an empty list before the
 * first.
 */
#include "engine/tracking/SegmentLists.h"

#include <cmath>

#include "features/Frame.h"

namespace kelm {
namespace {

void appendSegment(std::vector<float>& list, const Vector3D& from, const Vector3D& to) {
    list.insert(list.end(), {from.x, from.y, from.z, to.x, to.y, to.z});
}

void appendCross(std::vector<float>& list, const Vector3D& centre) {
    constexpr float kReach = 0.005f;
    for (const Vector3D arm : {Vector3D(kReach, kReach, 0.0f), Vector3D(-kReach, kReach, 0.0f)}) {
        appendSegment(list, centre - arm, centre + arm);
    }
}

Vector3D heading(float angle, float length) {
    return {length * std::cos(angle), length * std::sin(angle), 0.0f};
}

// Appends three segments: the shaft, and two barbs that run back from the tip, 30 degrees to
// either side. With the centre at the origin, angle 0 and half length 0.05, the tip is (0.05, 0)
// and the barbs end near (0.041, -0.005) and (0.041, 0.005).
void appendArrow(std::vector<float>& list, const Vector3D& centre, float angle, float halfLength) {
    constexpr float kBarbLength = 0.01f;
    constexpr float kBarbAngle = kPi / 6;

    const Vector3D tip = centre + heading(angle, halfLength);
    appendSegment(list, centre - heading(angle, halfLength), tip);
    for (const float turn : {kBarbAngle, -kBarbAngle}) {
        appendSegment(list, tip, tip - heading(angle + turn, kBarbLength));
    }
}

void appendFeature(std::vector<float>& list, const FeaturePoint& feature, const Camera& camera) {
    const Vector3D ray = camera.pixelRay(feature.position());
    if (feature.kind == FeatureKind::LineSegment) {
        const float angle = static_cast<float>(feature.orientation) / kAngleUnitsPerRadian;
        // Dividing by the image width brings the length to the scale of the ray: a scale code of
        // 64 in an image 640 wide gives a half length of 0.05.
        appendArrow(list, ray, angle, static_cast<float>(feature.scaleCode) * 0.5f / camera.width());
    } else {
        appendCross(list, ray);
    }
}

}  // namespace

int SegmentLists::segmentCount(List list) const {
    requested_ = true;
    const MutexLock lock(listMutex_);
    return static_cast<int>((list == List::Detected ? detected_ : tracked_).size()) / kFloatsPerSegment;
}

// Returns a copy, because the next `rebuild` overwrites the list. A frame may come between this
// call and `segmentCount`, so take the size from the copy.
std::vector<float> SegmentLists::segments(List list) const {
    requested_ = true;
    const MutexLock lock(listMutex_);
    return list == List::Detected ? detected_ : tracked_;
}

void SegmentLists::rebuild(const Frame& frame, std::span<const MatchRecord> matches, bool matchesMarkFeatures) {
    const std::vector<FeaturePoint>& features = frame.features();
    std::vector<bool> onObject;
    onObject.reserve(features.size());
    for (const FeaturePoint& feature : features) onObject.push_back(feature.objectId >= 1);

    const MutexLock lock(listMutex_);
    detected_.clear();
    tracked_.clear();

    for (const MatchRecord& match : matches) {
        const FeaturePoint* query = match.isActive() ? match.queryFeature(features) : nullptr;
        const FeaturePoint* reference = query ? match.referenceFeature() : nullptr;
        if (!reference) continue;

        // Each end goes through the camera of its own frame, which makes the two comparable even
        // if the images differ in size.
        appendSegment(tracked_, match.frame->camera().pixelRay(reference->position()),
                      frame.camera().pixelRay(query->position()));
        // The match stands for the id featureIndex - 1, so one with the first reference feature marks nothing.
        if (matchesMarkFeatures && match.featureIndex > 1) onObject[match.queryIndex] = true;
    }

    for (size_t i = 0; i < features.size(); ++i) {
        appendFeature(onObject[i] ? tracked_ : detected_, features[i], frame.camera());
    }
}

}  // namespace kelm
