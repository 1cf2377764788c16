/*
 * Finds the translation of a camera whose rotation is already known, from model points paired with
 * observed rays. computePose caches the rotated model points, searches for a direction by way of
 * fit and residual, refits the focus over the inliers and, in 3D mode, multiplies the direction by
 * a length averaged from them. These steps share translation_, where zero means no motion and the
 * sign of a direction is open until a length is applied. The cache holds for one rotation only, so
 * it is filled before the search and emptied afterwards.
 */
#include "pose/calculators/PureTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "math/Scalar.h"
#include "pose/robust/Consensus.h"

namespace kelm {
namespace {

constexpr float kNegligible = 1e-6f;

/// A translation with less z than this has its focus at infinity.
constexpr float kMinForward = 0.001f;

// A vector no longer than 1e-5 comes back unscaled, so a cosine taken with it is close to 0 and
// not the outcome of dividing by almost nothing.
Vector2D unitUnlessTiny(const Vector2D& v) {
    constexpr float kMinLength = 1e-5f;
    const float length = v.length();
    return length > kMinLength ? v / length : v;
}

/// Clears the flags of the values that are not within about `factor` of `mean`, and makes `mean` that of the rest, if
/// any. Returns their number.
int filterByRatioBand(std::vector<bool>& inliers, std::span<const float> values, float& mean, float factor) {
    constexpr float kMargin = 0.01f;
    // Ordering the bounds keeps the band valid for a negative mean: with mean -2 and factor 2 it
    // runs from -4.01 to -0.99. The margin leaves it some width when the mean is near 0.
    const float low = std::min(mean / factor, mean * factor) - kMargin;
    const float high = std::max(mean / factor, mean * factor) + kMargin;

    float sum = 0.0f;
    int count = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        inliers[i] = inliers[i] && values[i] > low && values[i] < high;
        if (!inliers[i]) continue;
        sum += values[i];
        ++count;
    }
    if (count > 0) mean = sum / static_cast<float>(count);
    return count;
}

}  // namespace

/// Where a point would be seen after the rotation alone, and where it is seen.
struct PureTranslation::Flow {
    Vector2D projected;
    Vector2D observed;

    Vector2D step() const { return projected - observed; }
    Vector3D line() const { return Vector3D(projected, 1.0f).cross({observed, 1.0f}); }

    bool staysOnOneSideOf(const Vector2D& focus) const { return (projected - focus).dot(observed - focus) >= 0.0f; }
    bool recedesFrom(const Vector2D& focus) const {
        return (projected - focus).squaredLength() < (observed - focus).squaredLength();
    }
};

void PureTranslation::setPose(const Matrix4x4& pose) {
    translation_ = pose.translation().squaredLength() > kNegligible ? pose.translation().normalized() : Vector3D();
    setCurrentPose(pose);
}

int PureTranslation::computePose(std::vector<bool>& inliers, std::span<const int32_t> quality,
                                 PoseSearchMethod method) {
    constexpr int kFewestForLength = 3;
    if (correspondenceCount() < sampleSize()) return 0;
    rotateModelPoints();
    translation_ = {};

    int inlierCount = 0;
    if (robustSearch(*this, correspondenceCount(), quality, method)) {
        inlierCount = improveFocus(inliers);
        float length = 0.0f;
        // The mode is tested first because the estimate clears flags, which must not happen in 2D
        // mode. inlierCount was taken before and does not shrink.
        if (mode_ == Mode::Translation3D && estimateTranslationLength(inliers, length) >= kFewestForLength) {
            translation_ *= length;
        }
        setCurrentPose({getPose().upper3x3(), translation_});
    }
    clearRotatedModelPoints();
    return isFinite(getPose()) ? inlierCount : 0;
}

void PureTranslation::rotateModelPoints() {
    const Matrix3x3 rotation = getPose().upper3x3();
    rotatedModelPoints_.clear();
    for (const PointCorrespondence& c : *correspondences()) rotatedModelPoints_.push_back(rotation * c.model);
}

// With an empty cache the rotation of the current pose is applied on each call, so fit and
// residual also work outside computePose.
Vector3D PureTranslation::rotatedModelPoint(int index) const {
    return rotatedModelPoints_.empty() ? getPose().upper3x3() * correspondence(index).model
                                       : rotatedModelPoints_[index];
}

PureTranslation::Flow PureTranslation::flowOf(int index) const {
    return {rotatedModelPoint(index).toVector2D(), correspondence(index).ray.toVector2D()};
}

bool PureTranslation::fit(std::span<const int> indices) {
    if (indices.size() < 2) return false;
    const Flow a = flowOf(indices[0]);
    const Flow b = flowOf(indices[1]);
    // A flow's line is at least as long as its step, so this leaves both lines a direction.
    if (a.step().squaredLength() < kNegligible || b.step().squaredLength() < kNegligible) return false;

    // Each line is the normal of a plane through the camera centre, and the translation lies in
    // both planes. Flows from (0.1, 0) to (0.2, 0) and from (0, 0.1) to (0, 0.2) have the normals
    // (0, 1, 0) and (-1, 0, 0), which give (0, 0, 1): a focus at the origin.
    translation_ = a.line().normalized().cross(b.line().normalized());
    if (translation_.squaredLength() < kNegligible) return false;
    translation_ = translation_.normalized();

    if (std::abs(translation_.z) < kMinForward) {
        translation_ = Vector3D(translation_.xy(), 0.0f).normalized();
        return a.step().dot(b.step()) >= 0.0f;
    }
    const Vector2D focus = translation_.toVector2D();
    // Neither point may cross the focus, and both must move away from it or both toward it, as a
    // single camera motion demands.
    return a.staysOnOneSideOf(focus) && b.staysOnOneSideOf(focus) && a.recedesFrom(focus) == b.recedesFrom(focus);
}

float PureTranslation::residual(int index) const {
    constexpr float kStillnessWeight = 10000.0f;
    constexpr float kMinStep2 = 1e-5f;

    const Flow flow = flowOf(index);
    const float step2 = flow.step().squaredLength();
    if (translation_.squaredLength() < kNegligible) return threshold() * step2 * kStillnessWeight;

    const float forward = std::abs(translation_.z);
    const Vector2D focus = translation_.toVector2D();
    if (step2 < kMinStep2 || (forward > kMinForward && !flow.staysOnOneSideOf(focus))) return threshold();

    const Vector3D line = flow.line();
    // The x and y of the line are the step turned by 90°, so the check on step2 also keeps this
    // root away from zero. For a unit translation, the distance comes out multiplied by |z|.
    const float lineDistance = (line * core::invSqrt(line.xy().squaredLength())).dot(translation_);
    const Vector2D expected =
        forward < kMinForward ? translation_.xy() : focus - (flow.observed + flow.projected) / 2.0f;
    const float cosine = unitUnlessTiny(expected).dot(unitUnlessTiny(flow.step()));
    // Squaring the cosine makes the sign of the translation irrelevant. A step of (0.03, 0.04)
    // with the focus along x has cosine 0.6 and leaves 0.64 · 0.0025 = 0.0016, the square of 0.04.
    return core::minFloat(lineDistance * lineDistance, (1.0f - cosine * cosine) * step2);
}

int PureTranslation::countInliers(std::vector<bool>& inliers) const {
    return markInliers(*this, correspondenceCount(), inliers);
}

/// Refits a finite focus, and keeps that only if it gains inliers. Flags them and returns their number.
int PureTranslation::improveFocus(std::vector<bool>& inliers) {
    const int searchedCount = countInliers(inliers);
    if (std::abs(translation_.z) <= kMinForward) return searchedCount;

    saveBest();
    if (!refitFocusOfExpansion(inliers)) return searchedCount;
    const int refitCount = countInliers(inliers);
    if (refitCount > searchedCount) return refitCount;
    // The flags describe the refit by now, so they have to be marked again for the restored
    // translation.
    restoreBest();
    return countInliers(inliers);
}

/// Takes the point closest to the inliers' lines, unless those are parallel.
bool PureTranslation::refitFocusOfExpansion(const std::vector<bool>& inliers) {
    Matrix3x3 moments = Matrix3x3::zero();
    for (int i = 0; i < correspondenceCount(); ++i) {
        const Vector3D line = rotatedModelPoint(i).cross(correspondence(i).ray);
        const float normal2 = line.xy().squaredLength();
        // Dividing by normal2 cancels the lengths of both vectors in the sum, so neither has to be
        // brought to z = 1 first.
        if (inliers[i] && normal2 > kNegligible) moments += Matrix3x3::outerProduct(line, line) / normal2;
    }

    const Matrix2x2 normals = moments.minor(2, 2);
    if (!(std::abs(normals.determinant()) > kNegligible)) return false;
    translation_ = {-(normals.inverse() * moments.column(2).xy()), 1.0f};
    return true;
}

/// Finds the multiple of the translation that brings the inliers closest to their rays. Returns how many agree on it,
/// and clears the flags of the others.
int PureTranslation::estimateTranslationLength(std::vector<bool>& inliers, float& length) const {
    constexpr float kWideBand = 2.0f;
    constexpr float kNarrowBand = 1.4f;
    const Vector3D& t = translation_;

    std::vector<float> lengths(inliers.size());
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < correspondenceCount(); ++i) {
        const Vector3D& r = correspondence(i).ray;
        const float denominator = r.dot(r) * t.dot(t) - r.dot(t) * r.dot(t);
        if (!inliers[i] || !(std::abs(denominator) > kNegligible)) continue;
        const Vector3D q = rotatedModelPoint(i);
        // Minimises |(q + s t) × r|² over s; the denominator is |r × t|², which vanishes for a
        // point seen at the focus. With q = (0, 0, 2), t = (1, 0, 0) and r = (0.5, 0, 1) it gives
        // s = 1, and (1, 0, 2) lies on the ray.
        lengths[i] = (r.dot(t) * r.dot(q) - r.dot(r) * t.dot(q)) / denominator;
        sum += lengths[i];
        ++count;
    }
    if (count == 0) return 0;

    length = sum / static_cast<float>(count);
    // The wide band removes the lengths that distort the first mean, so that the narrow one is
    // laid around a better one. Lengths 1, 1, 1 and 5 have mean 2; the band from 0.99 to 4.01
    // drops the 5, and the mean becomes 1.
    filterByRatioBand(inliers, lengths, length, kWideBand);
    return filterByRatioBand(inliers, lengths, length, kNarrowBand);
}

std::string PureTranslation::describe() const {
    return CameraPoseCalculator::describe() + ", PureTranslation, mode " + (mode_ == Mode::Direction2D ? "2D" : "3D");
}

}  // namespace kelm
