/*
 * Fits affine maps from the model plane to the image as candidates for a robust search. A fit
 * solves for the matrix, checks its overlap and then passes it to setModel, which stores it
 * together with the scale and angle derived from it. The residual reads all three, so they have to
 * change together.
 */
#include "pose/calculators/AffineHomography.h"

#include <cmath>
#include <utility>

#include "math/geometry/Angles.h"
#include "math/surfaces/ContourSurface.h"
#include "pose/geometry/CorrespondenceChecks.h"
#include "pose/geometry/PlaneHomography.h"

namespace kelm {
namespace {

constexpr Vector3D kOrigin{0.0f, 0.0f, 1.0f};

float areaScale(const Matrix3x3& affine) {
    // The signed factor by which areas grow: 4 for a map that doubles lengths, negative for one
    // that mirrors.
    return affine.minor(2, 2).determinant();
}

/// The affine map whose first two rows are those of `images` times the inverse of `points`.
std::optional<Matrix3x3> solveAffine(const Matrix3x3& points, const Matrix3x3& images) {
    constexpr float kMinDeterminant = 0.001f;
    // For three points on the plane z = 1 the determinant is twice the triangle's area, so nearly
    // collinear points are refused. The negated comparison refuses NaN as well.
    if (!(std::abs(points.determinant()) >= kMinDeterminant)) return std::nullopt;
    Matrix3x3 affine = images * points.inverse();
    affine.setRow(2, {0.0f, 0.0f, 1.0f});
    return affine;
}

}  // namespace

AffineHomography::AffineHomography(float minIntersection)
    : Homography(/*normalise=*/false), minIntersection_(minIntersection) {
    constexpr float kDefaultThreshold = 0.002f;
    setMaxReprojectionError2(kDefaultThreshold);
}

void AffineHomography::setFromHomography(const Matrix3x3& homography) {
    if (setModel(affineApproximation(homography, kOrigin))) saveBest();
}

void AffineHomography::setPose(const Matrix4x4& pose) {
    const bool isUsable = facesModelPlane(pose) && setModel(affineApproximation(modelPlaneHomography(pose), kOrigin));
    // The model is set before this call because the call ends by saving the best.
    CameraPoseCalculator::setPose(isUsable ? pose : Matrix4x4::identity());
}

/// False, with nothing changed, for a map that mirrors or collapses the plane.
bool AffineHomography::setModel(const Matrix3x3& affine) {
    constexpr float kMinAreaScale = 1e-6f;
    if (!isFinite(affine) || !(areaScale(affine) >= kMinAreaScale)) return false;
    scale_ = std::sqrt(areaScale(affine));
    // For a pure turn and scaling the arguments are 2s·sin and 2s·cos of the angle: the rows (0,
    // -2) and (2, 0) give atan2(4, 0) = π/2 and a scale of 2. They cannot both be 0 while the area
    // scale is positive.
    angle_ = std::atan2(affine(1, 0) - affine(0, 1), affine(0, 0) + affine(1, 1));
    setHomography(affine);
    return true;
}

bool AffineHomography::fit(std::span<const int> indices) {
    if (indices.size() < 3) return false;
    const std::optional<Matrix3x3> affine =
        indices.size() == 3 ? exactFit(indices.first<3>()) : leastSquaresFit(indices);
    // The overlap is checked before the model is set, so a refused candidate changes nothing.
    return affine && overlapsEnough(*affine) && setModel(*affine);
}

std::optional<Matrix3x3> AffineHomography::exactFit(std::span<const int, 3> indices) const {
    const PointCorrespondence& c0 = correspondence(indices[0]);
    const PointCorrespondence& c1 = correspondence(indices[1]);
    const PointCorrespondence& c2 = correspondence(indices[2]);
    // Triangles of opposite winding would give a mirroring map, so they are dropped before the
    // matrix is solved.
    if (!sameTriangleWinding(c0, c1, c2)) return std::nullopt;
    return solveAffine(Matrix3x3::fromColumns(c0.model, c1.model, c2.model),
                       Matrix3x3::fromColumns(c0.ray, c1.ray, c2.ray));
}

std::optional<Matrix3x3> AffineHomography::leastSquaresFit(std::span<const int> indices) const {
    Matrix3x3 modelMoments = Matrix3x3::zero();
    Matrix3x3 mixedMoments = Matrix3x3::zero();
    for (const int index : indices) {
        const auto& [model, ray] = correspondence(index);
        modelMoments += Matrix3x3::outerProduct(model, model);
        mixedMoments += Matrix3x3::outerProduct(ray, model);
    }
    // These are the normal equations: the map times the sum of model·modelᵀ equals the sum of
    // ray·modelᵀ, with equal weight for each correspondence.
    return solveAffine(modelMoments, mixedMoments);
}

bool AffineHomography::overlapsEnough(const Matrix3x3& affine) const {
    constexpr float kHalfSide = 0.5f;
    if (minIntersection_ <= 0.0f) return true;

    // Taken in the direction that shrinks, so that a map and its inverse overlap alike.
    const Matrix3x3 shrinking = areaScale(affine) <= 1.0f ? affine : affine.inverse();
    ContourSurface overlap(Matrix3x3::identity(), kHalfSide);
    overlap.clipByContourCone(ContourSurface(shrinking, kHalfSide));
    // The unclipped square has area 1, so the area is already a share. Scaling by 0.5 leaves 0.25,
    // and scaling by 2 is inverted to the same 0.25, so a minimum of 0.3 refuses both.
    return overlap.signedArea() >= minIntersection_;
}

float AffineHomography::residual(int index) const {
    const FeatureScaleAngle* features = featuresOf(index);
    // Returning the threshold itself is enough to make this correspondence an outlier.
    if (features != nullptr && !agreesWithFeatures(scale_, angle_, *features)) return getMaxReprojectionError2();

    const PointCorrespondence& c = correspondence(index);
    // At scale 0.1 a distance of 0.01 in the image is 0.1 in the model plane, so measuring in the
    // image would flatter maps that shrink.
    if (scale_ < 1.0f) return transferError2(c);
    return ((homography() * c.model).toVector2D() - c.ray.xy()).squaredLength();
}

void AffineHomography::restoreBest() {
    Homography::restoreBest();
    // Derives the scale and angle again from the restored matrix; otherwise they would still
    // belong to the last candidate tried.
    setModel(homography());
}

const FeatureScaleAngle* AffineHomography::featuresOf(int index) const {
    const std::vector<FeatureScaleAngle>* records = auxiliaryRecords();
    // An index past the end of a shorter list gives null, and the residual then goes by distance
    // alone.
    return records != nullptr && std::cmp_less(index, records->size()) ? &(*records)[index] : nullptr;
}

bool AffineHomography::agreesWithFeatures(float scale, float angle, const FeatureScaleAngle& features) {
    constexpr float kMaxAngleError = kPi / 6.0f;
    constexpr float kMinScaleRatio = 0.51f;
    constexpr float kMaxScaleRatio = 1.9607843f;

    // A map angle of 175° against a suggested -175° differs by 350°, which wraps to -10° and
    // passes.
    const float angleError = wrapOnce(angle - (features.imageAngle - features.modelAngle));
    const float scaleRatio = features.imageScale / (scale * features.modelScale);
    // The limits are reciprocals, so too large and too small are judged alike. A model scale of 0
    // gives infinity or NaN, and both fail.
    return std::abs(angleError) <= kMaxAngleError && scaleRatio > kMinScaleRatio && scaleRatio < kMaxScaleRatio;
}

float AffineHomography::wrapOnce(float angle) {
    if (angle < -kPi) return angle + 2.0f * kPi;
    return angle > kPi ? angle - 2.0f * kPi : angle;
}

std::string AffineHomography::describe() const {
    return CameraPoseCalculator::describe() + ", AffineHomography";
}

}  // namespace kelm
