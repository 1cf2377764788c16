#pragma once

#include <cstdint>
#include <span>

#include "features/FeaturePoint.h"
#include "math/geometry/Matrix3x3.h"

namespace kelm {

class Frame;

/// Pairs a feature of a reference frame with one of the current, or query, frame.
///
/// The `setQuery` operations fill the reference side; the matcher sets `queryIndex`.
struct MatchRecord {
    /// The reference frame. Not held: it must outlive the use of the record.
    const Frame* frame = nullptr;
    /// The 1-based position of the reference feature, negated while the match is set aside; 0 in an empty record.
    int32_t featureIndex = 0;
    /// The 0-based position of the query feature.
    int32_t queryIndex = -1;
    /// The cost of the match: smaller is better.
    int32_t weight = -1;
    /// Where the reference feature lies on its object's plane, as (x, y, 1).
    Vector3D modelPoint;
    /// What the match votes for, a record of a frame database or a target; -1 for nothing.
    int32_t referenceId = -1;
    /// Keeps `setQuery` from taking `referenceId` from the feature.
    bool keepReferenceId = false;

    [[nodiscard]] bool isActive() const { return featureIndex > 0; }
    [[nodiscard]] bool isActiveFor(int32_t id) const { return isActive() && referenceId == id; }

    /// Sets an active match aside.
    void deactivate() {
        if (featureIndex > 0) featureIndex = -featureIndex;
    }

    /// Brings back a match that was set aside.
    void reactivate() {
        if (featureIndex < 0) featureIndex = -featureIndex;
    }

    /// The reference feature, also of a match that is set aside; null if the record names none that exists.
    [[nodiscard]] const FeaturePoint* referenceFeature() const;

    /// The matched one of the query frame's features; null if there is none at `queryIndex`.
    [[nodiscard]] const FeaturePoint* queryFeature(std::span<const FeaturePoint> queryFeatures) const;

    /// Refers to the feature at the 1-based `index` of `reference`, mapped onto the plane of the pose that it lies on.
    /// A feature on none of the frame's poses goes to the dominant one, with a quarter of the weight and whatever
    /// `keepReferenceId` says. Without the feature, or that pose, the record is left empty and votes for nothing.
    void setQuery(int32_t matchWeight, int index, const Frame& reference);

    /// Maps the feature of an active record anew, onto the plane of another pose, and votes for that.
    /// False, with nothing changed, if `reference` lacks the pose or the feature.
    [[nodiscard]] bool setQueryPose(int poseId, const Frame& reference);

    /// Like `setQuery`, through a given homography from pixels to the plane; votes for the feature's object id.
    void setQueryHomography(int32_t matchWeight, int index, const Frame& reference, const Matrix3x3& pixelsToPlane);
};

}  // namespace kelm
