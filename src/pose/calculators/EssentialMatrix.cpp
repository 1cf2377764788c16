/*
 * Fits an essential matrix to eight or more correspondences by linear least squares, gives it two
 * equal singular values and a zero one, and splits it into four poses, among which the points
 * vote. The matrix and the current pose belong together: `residual` takes the side of the cameras
 * from the pose and the distance from the matrix, so `fit`, `saveBest` and `restoreBest` handle
 * both. `refine` comes last and can set the length of the translation, which the matrix leaves
 * open.
 */
#include "pose/calculators/EssentialMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "math/Matrix.h"
#include "math/Scalar.h"
#include "math/decomposition/SVD.h"
#include "pose/geometry/EpipolarGeometry.h"
#include "pose/geometry/LeastSquaresMatrix.h"

namespace kelm {
namespace {

constexpr float kNegligible = 1e-6f;

/// Has the sign of the homogeneous point's depth for the first camera.
float firstDepthSign(const Vector4D& point) {
    // The product has the sign of z / w without a division. A point at infinity (w = 0) gives 0
    // and so counts as in front of neither camera.
    return point.z * point.w;
}

float secondDepthSign(const Vector4D& point, const Matrix4x4& pose) {
    return pose.row(2).dot(point) * point.w;
}

/// The four poses that share an essential matrix: two rotations, each with ±t.
class PoseCandidates {
public:
    static constexpr int kCount = 4;

    explicit PoseCandidates(const EssentialFactors& factors) : baseline_(factors.v.column(2)) {
        constexpr Matrix3x3 kQuarterTurn = Matrix3x3::fromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
        // These products are rotations only if u and v have determinant +1, which the callers see
        // to. The two differ by a half turn about the baseline. `indexFor` relies on the order
        // below: an odd index is the rotation before it with −t.
        const Matrix3x3 first = factors.u * kQuarterTurn * factors.v.transpose();
        const Matrix3x3 second = factors.u * kQuarterTurn.transpose() * factors.v.transpose();
        const Vector3D t = factors.u.column(2);
        poses_ = {{{first, t}, {first, -t}, {second, t}, {second, -t}}};
    }

    const Matrix4x4& operator[](int index) const { return poses_[index]; }

    /// The pose that has the point in front of both cameras. One triangulation tells it, as Nistér shows.
    int indexFor(const PointCorrespondence& correspondence) const {
        const Vector4D point = triangulateCorrespondence(correspondence, poses_[0]);
        const float first = firstDepthSign(point);
        const float second = secondDepthSign(point, poses_[0]);
        if (first > 0.0f && second > 0.0f) return 0;
        // Reversing t only flips the sign of w in the triangulated point, so both depths change
        // sign together.
        if (first < 0.0f && second < 0.0f) return 1;

        // Mixed signs call for the other rotation, under which the point keeps x, y and z and gets
        // this w. With baseline (0, 0, 1) and the point (1, 0, −0.25, 1), w = 0.5 − 1 = −0.5 and z
        // · w = 0.125, so the answer is pose 2.
        const Vector4D twisted(point.xyz(), -2.0f * baseline_.dot(point.xyz()) - point.w);
        return firstDepthSign(twisted) > 0.0f ? 2 : 3;
    }

private:
    std::array<Matrix4x4, kCount> poses_;
    /// The direction of t in the first camera's coordinates.
    Vector3D baseline_;
};

/// The least-squares solution of x₂ᵀ E x₁ = 0, unless a second one is about as good.
std::optional<Matrix3x3> linearEstimate(std::span<const PointCorrespondence> all, std::span<const int> indices) {
    constexpr int kUnknowns = Matrix3x3::kElementCount;
    constexpr int kSweeps = 6;

    // The decomposition needs a row for each unknown, so eight equations get a zero one.
    Matrix<float> equations(std::max(static_cast<int>(indices.size()), kUnknowns), kUnknowns);
    int row = 0;
    for (const int index : indices) {
        const Matrix3x3 terms = Matrix3x3::outerProduct({all[index].model.xy(), 1.0f}, {all[index].ray.xy(), 1.0f});
        std::copy_n(terms.elements().begin(), kUnknowns, equations.row(row++));
    }

    SVD svd(SVD::Type::JacobiRowCyclic, kSweeps);
    if (!svd.compute(equations)) return std::nullopt;
    const Vector<float>& sigma = svd.singularValues();
    // If either value is near zero, a second solution fits as well. With sigma[0] = 1, values of
    // 0.01 and 0.01 pass (1e-4), while 0.001 and 0.0005 fail (5e-7). The negated test also refuses
    // NaN.
    if (!(std::abs(sigma[6] * sigma[7]) > kNegligible * sigma[0])) return std::nullopt;
    return leastSquaresMatrix(svd);
}

/// The factors of the nearest essential matrix, unless that is far.
std::optional<EssentialFactors> nearestEssential(const Matrix3x3& estimate) {
    constexpr float kMaxImbalance = 0.01f;
    const auto [u, s, v] = estimate.svd();
    if (!(std::abs(s.x - s.y) <= kMaxImbalance * s.x)) return std::nullopt;
    // Negating a 3×3 matrix flips its determinant. At most this reverses the sign of E, which x₂ᵀ
    // E x₁ = 0 doesn't notice.
    return EssentialFactors{u.determinant() < 0.0f ? -u : u, v.determinant() < 0.0f ? -v : v};
}

}  // namespace

EssentialMatrix::EssentialMatrix() {
    constexpr float kDefaultThreshold = 0.001f;
    setMaxReprojectionError2(kDefaultThreshold);
}

void EssentialMatrix::setPose(const Matrix4x4& pose) {
    constexpr Vector3D kDiagonal{0.57735026f, 0.57735026f, 0.57735026f};
    constexpr Matrix4x4 kStepAhead(Matrix3x3::identity(), {0.0f, 0.0f, 1.0f});

    // A zero pose makes `secondDepthSign` 0 for a finite point, so `residual` answers with twice
    // the threshold. The matrix still gets a valid value of unit scale.
    if (pose == Matrix4x4::zero()) {
        essential_ = Matrix3x3::skew(kDiagonal);
        CameraPoseCalculator::setPose(pose);
        return;
    }
    const std::optional<Matrix3x3> essential = essentialFromPose(pose);
    essential_ = essential.value_or(Matrix3x3::skew(kStepAhead.translation()));
    // The replacement is the whole pose, so the rotation of a pose without translation is dropped
    // too, and the matrix and the prior still agree.
    CameraPoseCalculator::setPose(essential ? pose : kStepAhead);
}

bool EssentialMatrix::fit(std::span<const int> indices) {
    constexpr int kMinVotes = 5;
    clearCurrentPose();
    if (std::cmp_less(indices.size(), sampleSize())) return false;

    const std::optional<Matrix3x3> estimate = linearEstimate(*correspondences(), indices);
    const std::optional<EssentialFactors> factors = estimate ? nearestEssential(*estimate) : std::nullopt;
    if (!factors) return false;
    essential_ = factors->u * Matrix3x3::diagonal({1.0f, 1.0f, 0.0f}) * factors->v.transpose();

    const PoseCandidates candidates(*factors);
    std::array<int32_t, PoseCandidates::kCount> votes{};
    for (const int index : indices) ++votes[candidates.indexFor(correspondence(index))];
    const int winner = core::argMaxInt(votes);
    // Of a sample of eight, more than half must agree: a split of 4 to 4 fails. The current pose
    // then stays cleared, and `getPose` gives the prior.
    if (votes[winner] < kMinVotes) return false;
    setCurrentPose(candidates[winner]);
    return true;
}

bool EssentialMatrix::fitAll(const std::vector<PointCorrespondence>& correspondences) {
    const std::vector<PointCorrespondence>* previous = this->correspondences();
    setCorrespondences(&correspondences);
    const bool isFitted = fitToAll(*this, correspondenceCount());
    // The old pointer returns on success and failure alike, so the argument need not outlive the
    // call.
    setCorrespondences(previous);
    return isFitted;
}

bool EssentialMatrix::poseFromEssential(const PointCorrespondence& correspondence) {
    constexpr float kMinDeterminant = 0.999f;
    const EssentialFactors factors = decomposeEssential(essential_);
    if (!(factors.u.determinant() >= kMinDeterminant && factors.v.determinant() >= kMinDeterminant)) return false;

    const PoseCandidates candidates(factors);
    setCurrentPose(candidates[candidates.indexFor(correspondence)]);
    return true;
}

float EssentialMatrix::residual(int index) const {
    const float rejected = 2.0f * threshold();
    const Vector4D point = triangulateCorrespondence(correspondence(index), getPose());
    if (!(firstDepthSign(point) > 0.0f && secondDepthSign(point, getPose()) > 0.0f)) return rejected;

    const auto& [x1, x2] = correspondence(index);
    const Vector3D secondLine = essential_ * x1;
    const Vector3D firstLine = essential_.transpose() * x2;
    const float error = x2.dot(secondLine);
    const float gradient2 = secondLine.xy().squaredLength() + firstLine.xy().squaredLength();
    // An error of 0.02 with a gradient2 of 0.5 gives 0.0004 / 0.5 = 0.0008, an inlier at the
    // default threshold. The guard keeps the quotient below 10⁶ and refuses 0 / 0, which arises
    // when both points are epipoles.
    return gradient2 > kNegligible * error * error ? error * error / gradient2 : rejected;
}

void EssentialMatrix::saveBest() {
    CameraPoseCalculator::saveBest();
    bestEssential_ = essential_;
}

void EssentialMatrix::restoreBest() {
    CameraPoseCalculator::restoreBest();
    essential_ = bestEssential_;
}

bool EssentialMatrix::refine(const std::vector<bool>& inliers) {
    constexpr float kMinDepth = 0.001f;
    if (!CameraPoseCalculator::refine(inliers)) return false;

    const Vector3D translation = getPose().translation();
    if (averageDepth_ > kMinDepth && translation.squaredLength() > kNegligible) {
        // Depths grow in proportion to the translation. With a mean of 50 and an average depth of
        // 10, t is divided by 5, which brings the mean to 10. Without usable inliers the ratio is
        // 1. The essential matrix has no scale to adjust.
        setCurrentPose({getPose().upper3x3(), translation / (meanInlierDepth(inliers) / averageDepth_)});
    }
    return true;
}

float EssentialMatrix::meanInlierDepth(const std::vector<bool>& inliers) const {
    constexpr float kMaxDepth = 1000.0f;
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < correspondenceCount() && std::cmp_less(i, inliers.size()); ++i) {
        if (!inliers[i]) continue;
        const Vector4D point = triangulateCorrespondence(correspondence(i), getPose());
        // The first test is |z / w| < 1000 written without a division. It fails for w = 0, so the
        // divisions after it are never by zero.
        if (std::abs(point.w) * kMaxDepth > std::abs(point.z) && point.z / point.w > 0.0f) {
            sum += point.z / point.w;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<float>(count) : averageDepth_;
}

std::string EssentialMatrix::describe() const {
    return CameraPoseCalculator::describe() + ", EssentialMatrix";
}

}  // namespace kelm
