/*
 * Finds a homography by robust search, refits it on its inliers, and decomposes it into a camera
 * pose and a plane. `computePose` runs these stages in order and stops at the first that fails.
 * The searches work through `fit`, which sets the current homography, and `residual`, which reads
 * its inverse, so both matrices must change together through `setHomography`. A new pose and plane
 * come out of `adopt`, which the two decompositions share.
 */
#include "pose/calculators/Homography.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "math/Matrix.h"
#include "math/decomposition/SVD.h"
#include "pose/calculators/FourPointHomography.h"
#include "pose/geometry/CorrespondenceChecks.h"
#include "pose/geometry/LeastSquaresMatrix.h"
#include "pose/geometry/PlaneHomography.h"
#include "pose/robust/Consensus.h"

namespace kelm {
namespace {

/// Hartley's normalisation: moves a set of points to the origin and scales it to a spread of √2.
class Normalisation {
public:
    Normalisation(const Vector2D& centroid, float spread)
        : centroid_(centroid), scale_(std::numbers::sqrt2_v<float> / spread) {}

    Vector3D apply(const Vector3D& point) const { return {(point.xy() - centroid_) * scale_, 1.0f}; }

    // The shift is scaled because `apply` subtracts the centroid first. With scale 2 and centroid
    // x = 3, 5 becomes 2 · 5 − 6 = 4, and the inverse gives 4 / 2 + 3 = 5.
    Matrix3x3 matrix() const { return scaleAndShift(scale_, -scale_ * centroid_); }
    /// In closed form, since `Matrix3x3::inverse` would take the matrix of a wide set for singular.
    Matrix3x3 inverseMatrix() const { return scaleAndShift(1.0f / scale_, centroid_); }

private:
    static Matrix3x3 scaleAndShift(float scale, const Vector2D& shift) {
        return Matrix3x3::fromColumns({scale, 0.0f, 0.0f}, {0.0f, scale, 0.0f}, {shift, 1.0f});
    }

    Vector2D centroid_;
    float scale_;
};

}  // namespace

Homography::Homography(bool normalise) : normalise_(normalise) {
    constexpr float kDefaultThreshold = 0.008f;
    setMaxReprojectionError2(kDefaultThreshold);
}

void Homography::setHomography(const Matrix3x3& homography) {
    currentHomography_ = homography;
    // Kept because `transferError2` needs the inverse for every correspondence it measures.
    inverseHomography_ = homography.inverse();
}

bool Homography::facesModelPlane(const Matrix4x4& pose) {
    const Vector3D normal = pose.column(2).xyz();
    // The third column is the model's z axis in camera coordinates, so its product with t is minus
    // the camera centre's model z. The second test thus asks for a centre below z = 1: with no
    // rotation and t = (0, 0, −2) the centre is at z = 2, and the pose is refused.
    return normal.z > 0.0f && normal.dot(pose.translation()) > -1.0f;
}

void Homography::setPose(const Matrix4x4& pose) {
    const Matrix4x4 prior = facesModelPlane(pose) ? pose : Matrix4x4::identity();
    setHomography(modelPlaneHomography(prior));
    CameraPoseCalculator::setPose(prior);
}

void Homography::setPlaneNormal(const Vector3D& normal) {
    constexpr float kMinLength2 = 1e-6f;
    normalHint_.reset();
    // The limit is on the squared length. Without a new hint `planeNormal_` keeps its value, which
    // `decomposeWithInliers` still passes on.
    if (normal.squaredLength() > kMinLength2) normalHint_ = planeNormal_ = normal / normal.length();
}

int Homography::computePose(std::vector<bool>& inliers, std::span<const int32_t> quality, PoseSearchMethod method) {
    const int inlierCount = robustFit(inliers, quality, method);
    return inlierCount > 0 && checkSquareMapping(-0.5f, -0.5f, 0.5f, 0.5f) && refine(inliers) ? inlierCount : 0;
}

int Homography::robustFit(std::vector<bool>& inliers, std::span<const int32_t> quality, PoseSearchMethod method) {
    if (correspondenceCount() < sampleSize()) return 0;
    if (!normalise_) return searchAndRefit(inliers, quality, method);

    const std::vector<PointCorrespondence>* given = correspondences();
    CorrespondenceSpread spread;
    // This return comes before anything is changed, so the correspondences and the homography stay
    // as they were.
    if (!correspondenceSpread(*given, spread)) return 0;
    const Normalisation model(spread.modelCentroid, spread.modelSpread);
    const Normalisation image(spread.imageCentroid, spread.imageSpread);

    std::vector<PointCorrespondence> normalised = *given;
    for (PointCorrespondence& c : normalised) c = {model.apply(c.model), image.apply(c.ray)};

    setCorrespondences(&normalised);
    // The current homography is the first hypothesis, so it must be put into the normalised units:
    // back to model coordinates, through H, then into normalised image coordinates. After the
    // search the opposite product takes the result out of them.
    setHomography(image.matrix() * currentHomography_ * model.inverseMatrix());
    const int inlierCount = searchAndRefit(inliers, quality, method);
    setHomography(image.inverseMatrix() * currentHomography_ * model.matrix());
    // `normalised` dies with this call, so the pointer to it must not remain.
    setCorrespondences(given);
    return inlierCount;
}

int Homography::searchAndRefit(std::vector<bool>& inliers, std::span<const int32_t> quality, PoseSearchMethod method) {
    // A search that accepts nothing ends on the saved model, which must not be that of an earlier call.
    saveBest();
    if (!robustSearch(*this, correspondenceCount(), quality, method)) return 0;

    int inlierCount = markInliers(*this, correspondenceCount(), inliers);
    if (inlierCount >= sampleSize()) inlierCount = refitWhileGaining(inliers, inlierCount);
    // Four correspondences are mapped exactly by their own sample, so four inliers confirm nothing
    // and at least five are needed.
    return inlierCount > sampleSize() ? inlierCount : 0;
}

/// A refit that fails or loses inliers is undone.
int Homography::refitWhileGaining(std::vector<bool>& inliers, int inlierCount) {
    // Each further round needs at least one more inlier, so the loop ends. On an equal count the
    // refit and its flags stay. Counts of 20, 24 and 23 end on the saved homography with 24, and
    // the flags are marked again because the last refit overwrote them. A failed fit counts as 0.
    while (true) {
        saveBest();
        const int refitCount = fit(refitSample(inliers)) ? markInliers(*this, correspondenceCount(), inliers) : 0;
        if (refitCount == inlierCount) return inlierCount;
        if (refitCount < inlierCount) break;
        inlierCount = refitCount;
    }
    restoreBest();
    return markInliers(*this, correspondenceCount(), inliers);
}

bool Homography::fit(std::span<const int> indices) {
    if (indices.size() < 4) return false;
    if (indices.size() > 4) {
        setHomography(linearFit(indices));
        return true;
    }

    const auto sample = [&](int i) -> const PointCorrespondence& { return correspondence(indices[i]); };
    // A sample that would be folded is refused before the current homography is touched.
    if (!preservesOrientation(sample(0), sample(1), sample(2), sample(3))) return false;
    setHomography(homographyFromFourCorrespondences(sample(0), sample(1), sample(2), sample(3)));
    return true;
}

/// The direct linear transformation.
Matrix3x3 Homography::linearFit(std::span<const int> indices) const {
    // `fit` sends at least five correspondences here, which makes ten or more rows for the nine
    // unknowns.
    Matrix<float> equations(2 * static_cast<int>(indices.size()), Matrix3x3::kElementCount);
    int row = 0;
    for (const int index : indices) {
        const PointCorrespondence& c = correspondence(index);
        const Vector3D point(c.model.xy(), 1.0f);
        for (int axis = 0; axis < 2; ++axis, ++row) {
            // Each row states that H's row `axis` times the point equals the ray's coordinate
            // times H's last row times the point. For the model point (2, 3) and the ray (5, 7)
            // the first row is 2, 3, 1, 0, 0, 0, −10, −15, −5. The ray's z is taken as 1.
            for (int k = 0; k < 3; ++k) {
                equations(row, 3 * axis + k) = point[k];
                equations(row, 6 + k) = -c.ray[axis] * point[k];
            }
        }
    }
    return leastSquaresMatrix(SVD(equations));
}

float Homography::transferError2(const PointCorrespondence& correspondence) const {
    return ((inverseHomography_ * correspondence.ray).toVector2D() - correspondence.model.xy()).squaredLength();
}

bool Homography::checkSquareMapping(float x0, float y0, float x1, float y1) const {
    // The corners go round the rectangle, so neighbours in the list share a side.
    return homographyPreservesOrientation(currentHomography_,
                                          {{{x0, y0, 1.0f}, {x0, y1, 1.0f}, {x1, y1, 1.0f}, {x1, y0, 1.0f}}});
}

bool Homography::refine(const std::vector<bool>& inliers) {
    if (normalHint_) return decomposeWithNormalHint(*normalHint_);
    const int count = correspondenceCount();
    return count >= sampleSize() && std::cmp_equal(inliers.size(), count) && decomposeWithInliers(inliers);
}

bool Homography::decomposeAll() {
    // With a hint no correspondences are needed, so this comes before the test of the pointer.
    if (normalHint_) return decomposeWithNormalHint(*normalHint_);
    return correspondences() != nullptr && refine(std::vector<bool>(correspondences()->size(), true));
}

bool Homography::decomposeWithNormalHint(const Vector3D& hint) {
    return adopt(decomposeHomographyByHint(currentHomography_, hint));
}

bool Homography::decomposeWithInliers(const std::vector<bool>& inliers) {
    std::vector<Vector3D> visiblePoints;
    const int count = std::min(correspondenceCount(), static_cast<int>(inliers.size()));
    for (int i = 0; i < count; ++i) {
        if (inliers[i]) visiblePoints.push_back(correspondence(i).model);
    }
    // The last normal is an input here and `adopt` replaces it, so one decomposition can influence
    // the next.
    return adopt(decomposeHomographyByVisibility(currentHomography_, visiblePoints, planeNormal_));
}

bool Homography::adopt(const std::optional<HomographyDecomposition>& decomposition) {
    // Leaving before the first assignment keeps the normal, distance, plane and pose of one
    // decomposition together.
    if (!decomposition) return false;
    planeNormal_ = decomposition->normal;
    planeDistance_ = decomposition->distance;
    plane_.set(planeNormal_, decomposition->planePoint);
    setCurrentPose(decomposition->pose);
    return true;
}

std::string Homography::describe() const {
    return CameraPoseCalculator::describe() + ", Homography";
}

}  // namespace kelm
