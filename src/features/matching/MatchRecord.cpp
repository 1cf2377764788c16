/*
 * Fills the reference side of a match record: a feature and a pose are looked up in a frame, the
 * feature's pixel position is mapped through a homography onto the object's plane, and the record
 * notes what it votes for. The lookups come before any write, so a failed one ends in an emptied
 * record or, for a change of pose, in an untouched one. Later lookups of the reference feature go
 * through the frame's stored address.
 */
#include "features/matching/MatchRecord.h"

#include <cstdlib>

#include "features/Frame.h"

namespace kelm {
namespace {

// Index 0 makes the record inactive; frame, weight and query index keep their old values. The id
// is cleared even when `keepReferenceId` is set.
void makeEmpty(MatchRecord& record) {
    record.featureIndex = 0;
    record.referenceId = -1;
}

void referTo(MatchRecord& record, const Frame& reference, int index, const Matrix3x3& pixelsToPlane) {
    const Vector3D point = pixelsToPlane * Vector3D(reference.feature(index).position().toVector2D(), 1.0f);
    record.frame = &reference;
    record.featureIndex = index;
    // The homography yields homogeneous coordinates, so (2, 4, 2) is stored as (1, 2, 1).
    record.modelPoint = point / point.z;
}

}  // namespace

const FeaturePoint* MatchRecord::referenceFeature() const {
    return frame ? frame->findFeature(std::abs(featureIndex)) : nullptr;
}

const FeaturePoint* MatchRecord::queryFeature(std::span<const FeaturePoint> queryFeatures) const {
    return queryIndex >= 0 && queryIndex < std::ssize(queryFeatures) ? &queryFeatures[queryIndex] : nullptr;
}

void MatchRecord::setQuery(int32_t matchWeight, int index, const Frame& reference) {
    const FeaturePoint* feature = reference.findFeature(index);
    if (!feature) return makeEmpty(*this);

    if (const PoseSlot* own = reference.findPose(feature->objectId)) {
        referTo(*this, reference, index, own->inverseHomography);
        weight = matchWeight;
        if (!keepReferenceId) referenceId = own->id;
    } else if (const PoseSlot* dominant = reference.findPose(reference.dominantPoseId())) {
        referTo(*this, reference, index, dominant->inverseHomography);
        weight = matchWeight >> 2;
        referenceId = dominant->id;
    } else {
        makeEmpty(*this);
    }
}

bool MatchRecord::setQueryPose(int poseId, const Frame& reference) {
    const PoseSlot* slot = reference.findPose(poseId);
    if (!slot || !reference.findFeature(featureIndex)) return false;

    referTo(*this, reference, featureIndex, slot->inverseHomography);
    referenceId = poseId;
    return true;
}

void MatchRecord::setQueryHomography(int32_t matchWeight, int index, const Frame& reference,
                                     const Matrix3x3& pixelsToPlane) {
    const FeaturePoint* feature = reference.findFeature(index);
    if (!feature) return makeEmpty(*this);

    referTo(*this, reference, index, pixelsToPlane);
    weight = matchWeight;
    referenceId = feature->objectId;
}

}  // namespace kelm
