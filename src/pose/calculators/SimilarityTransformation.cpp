/*
 * Fits a turn, a uniform scale and a shift that take model points to image points, and converts
 * them to and from a camera pose. fit picks the method by the number of indices, and a successful
 * fit ends in setSimilarity, which stores matrix, inverse, scale and angle together. residual
 * scores a correspondence against those fields, by its features if it has them and then by
 * distance. refine turns the similarity into the current pose, while setPose derives a similarity
 * from a given pose.
 */
#include "pose/calculators/SimilarityTransformation.h"

#include <cmath>
#include <optional>

#include "math/Scalar.h"
#include "pose/geometry/PlaneHomography.h"

namespace kelm {
namespace {

constexpr float kNegligible = 1e-6f;
constexpr Vector3D kUnitZ{0.0f, 0.0f, 1.0f};

float scaleOf(const Matrix3x3& similarity) {
    return similarity.column(0).xy().length();
}

float angleOf(const Matrix3x3& similarity) {
    return similarity.column(0).xy().angle();
}

/// The similarity that takes the x axis onto `xAxis` = (a, b) and the point `from` onto `to`, unless it is degenerate.
std::optional<Matrix3x3> makeSimilarity(const Vector2D& xAxis, const Vector2D& from, const Vector2D& to) {
    // Deriving the y axis from the x axis by a turn of 90° rules out shear and mirroring. The
    // shift is what remains of `to` once `from` has been turned and scaled.
    const Vector2D yAxis(-xAxis.y, xAxis.x);
    const Vector2D shift = to - xAxis * from.x - yAxis * from.y;
    const float scale = xAxis.length();
    if (!std::isfinite(scale) || scale < kNegligible || !isFinite(shift)) return std::nullopt;
    return Matrix3x3::fromColumns({xAxis, 0.0f}, {yAxis, 0.0f}, {shift, 1.0f});
}

std::optional<Matrix3x3> similarityThrough(const PointCorrespondence& c1, const PointCorrespondence& c2) {
    const Vector2D modelStep = c1.model.xy() - c2.model.xy();
    const Vector2D imageStep = c1.ray.xy() - c2.ray.xy();
    if (modelStep.squaredLength() < kNegligible) return std::nullopt;
    // This limit applies to the components and not to a square, so small images still count: an
    // image step of 0.0001 passes, while a model step of that length has been rejected above.
    if (std::abs(imageStep.x) < kNegligible && std::abs(imageStep.y) < kNegligible) return std::nullopt;

    // The quotients are scale times cosine and scale times sine. Model step (2, 0) and image step
    // (0, 1) give (0, 2) / 4 = (0, 0.5), which is half the size, turned by 90°.
    const Vector2D xAxis = Vector2D(modelStep.dot(imageStep), modelStep.cross(imageStep)) / modelStep.squaredLength();
    return makeSimilarity(xAxis, c1.model.xy(), c1.ray.xy());
}

/// The normal equations for (a, b, tx, ty). In single precision, coincident points would often pass for spread out.
class NormalEquations {
public:
    void add(const PointCorrespondence& c) {
        const double x = c.model.x;
        const double y = c.model.y;
        const double u = c.ray.x;
        const double v = c.ray.y;
        n_ += 1;
        x_ += x;
        y_ += y;
        u_ += u;
        v_ += v;
        squares_ += x * x + y * y;
        dots_ += x * u + y * v;
        crosses_ += x * v - y * u;
    }

    std::optional<Matrix3x3> solve() const {
        // The determinant of the 4 × 4 system is the square of this.
        const double spread = n_ * squares_ - x_ * x_ - y_ * y_;
        // The spread equals the sum of squared distances over all pairs of model points, 4 for (0,
        // 0), (1, 0) and (0, 1). Without points it is 0, so the divisions by n_ are not reached.
        if (spread * spread < kNegligible) return std::nullopt;

        const auto quotient = [](double first, double second, double divisor) {
            return Vector2D(static_cast<float>(first / divisor), static_cast<float>(second / divisor));
        };
        const Vector2D xAxis = quotient(n_ * dots_ - x_ * u_ - y_ * v_, n_ * crosses_ - x_ * v_ + y_ * u_, spread);
        // A least-squares similarity maps the centroid of the model points onto that of the image
        // points, which settles the shift.
        return makeSimilarity(xAxis, quotient(x_, y_, n_), quotient(u_, v_, n_));
    }

private:
    double n_ = 0;
    double x_ = 0;
    double y_ = 0;
    double u_ = 0;
    double v_ = 0;
    double squares_ = 0;
    double dots_ = 0;
    double crosses_ = 0;
};

/// Turns the model about its origin, by the shortest way, until its z axis is parallel to the optical axis.
Matrix4x4 withoutTilt(const Matrix4x4& pose) {
    const Matrix3x3 rotation = pose.upper3x3();
    // The cross product of a rotation's first two rows is its third, the optical axis in model
    // coordinates. Crossing z with it gives the axis of the tilt, as long as the sine of the
    // angle.
    const Vector3D axis = kUnitZ.cross(rotation.row(0).cross(rotation.row(1)));
    const float sine = axis.xy().length();
    if (!(sine > kNegligible)) return pose;

    const float cosine = rotation(2, 2);
    // A z axis that points backward is turned until it is antiparallel, which is the shorter way:
    // cosine -0.8 and sine 0.6 give about -37° and not 143°.
    const float tilt = cosine < 0.0f ? std::atan2(-sine, -cosine) : std::atan2(sine, cosine);
    return Matrix4x4(pose).rotate(axis, tilt);
}

/// For a pose without tilt.
std::optional<Matrix3x3> similarityOfPose(const Matrix4x4& pose) {
    const Matrix3x3 view = modelPlaneHomography(pose);
    const float depth = view(2, 2);
    // Written as a negation so that a depth of NaN is refused as well.
    if (!(depth > kNegligible)) return std::nullopt;
    return makeSimilarity(view.column(0).xy() / depth, {}, view.column(2).xy() / depth);
}

}  // namespace

SimilarityTransformation::SimilarityTransformation(Algorithm algorithm)
    : AffineHomography(/*minIntersection=*/-1.0f), algorithm_(algorithm) {
    constexpr float kDefaultThreshold = 0.01f;
    setMaxReprojectionError2(kDefaultThreshold);
}

int SimilarityTransformation::sampleSize() const {
    return auxiliaryRecords() != nullptr && algorithm_ == Algorithm::OnePoint ? 1 : 2;
}

bool SimilarityTransformation::fit(std::span<const int> indices) {
    if (indices.empty()) return false;
    if (indices.size() > 2) return fitLeastSquares(indices);

    const PointCorrespondence& c1 = correspondence(indices[0]);
    const FeatureScaleAngle* features1 = featuresOf(indices[0]);
    if (indices.size() == 1) return features1 != nullptr && fitOnePoint(c1, *features1);

    const PointCorrespondence& c2 = correspondence(indices[1]);
    const FeatureScaleAngle* features2 = featuresOf(indices[1]);
    if (features1 == nullptr || features2 == nullptr) return fitTwoPoints(c1, c2);
    return fitTwoPointsChecked(c1, *features1, c2, *features2);
}

bool SimilarityTransformation::fitOnePoint(const PointCorrespondence& c, const FeatureScaleAngle& features) {
    const float scale = features.imageScale / features.modelScale;
    const float angle = wrapOnce(features.imageAngle - features.modelAngle);
    const Vector2D xAxis = scale * Vector2D(core::fastCos(angle), core::fastSin(angle));
    const std::optional<Matrix3x3> fitted = makeSimilarity(xAxis, c.model.xy(), c.ray.xy());
    // makeSimilarity sees only the length of the axis, so a negative ratio of scales has to be
    // caught here. A modelScale of zero leaves no finite scale and is refused there.
    if (!fitted || scale < kNegligible) return false;
    setSimilarity(*fitted, scale, angle);
    return true;
}

bool SimilarityTransformation::fitTwoPoints(const PointCorrespondence& c1, const PointCorrespondence& c2) {
    const std::optional<Matrix3x3> fitted = similarityThrough(c1, c2);
    if (fitted) setSimilarity(*fitted, scaleOf(*fitted), similarityAngle_);
    return fitted.has_value();
}

bool SimilarityTransformation::fitTwoPointsChecked(const PointCorrespondence& c1, const FeatureScaleAngle& features1,
                                                   const PointCorrespondence& c2, const FeatureScaleAngle& features2) {
    const std::optional<Matrix3x3> fitted = similarityThrough(c1, c2);
    if (!fitted) return false;

    const float scale = scaleOf(*fitted);
    const float angle = angleOf(*fitted);
    // Both checks come before setSimilarity, so a rejected pair leaves the former model in place.
    if (!agreesWithFeatures(scale, angle, features1) || !agreesWithFeatures(scale, angle, features2)) return false;
    setSimilarity(*fitted, scale, angle);
    return true;
}

bool SimilarityTransformation::fitLeastSquares(std::span<const int> indices) {
    NormalEquations equations;
    for (const int index : indices) equations.add(correspondence(index));
    const std::optional<Matrix3x3> fitted = equations.solve();
    if (fitted) setSimilarity(*fitted);
    return fitted.has_value();
}

void SimilarityTransformation::setSimilarity(const Matrix3x3& similarity) {
    setSimilarity(similarity, scaleOf(similarity), angleOf(similarity));
}

void SimilarityTransformation::setSimilarity(const Matrix3x3& similarity, float scale, float angle) {
    similarity_ = similarity;
    // The determinant is the square of the scale, which makeSimilarity keeps from being zero.
    // residual needs the inverse for scales above 1.
    inverseSimilarity_ = similarity.inverse();
    similarityScale_ = scale;
    similarityAngle_ = angle;
}

float SimilarityTransformation::residual(int index) const {
    const FeatureScaleAngle* features = featuresOf(index);
    if (features != nullptr && !agreesWithFeatures(similarityScale_, similarityAngle_, *features)) {
        // A value above the threshold makes contradicting features an outlier, however close the
        // points lie.
        return 2.0f * threshold();
    }

    const auto error2 = [](const Matrix3x3& map, const Vector3D& from, const Vector3D& to) {
        return ((map * Vector3D(from.xy(), 1.0f)).xy() - to.xy()).squaredLength();
    };
    const auto& [model, ray] = correspondence(index);
    // The inverse divides an image error by the scale: at scale 4, a miss of 0.2 in the image
    // counts as 0.05, or 0.0025 squared.
    return similarityScale_ <= 1.0f ? error2(similarity_, model, ray) : error2(inverseSimilarity_, ray, model);
}

void SimilarityTransformation::setPose(const Matrix4x4& pose) {
    const Matrix4x4 prior = withoutTilt(pose);
    setSimilarity(similarityOfPose(prior).value_or(Matrix3x3::identity()));
    CameraPoseCalculator::setPose(prior);
}

bool SimilarityTransformation::refine(const std::vector<bool>& /*inliers*/) {
    const Matrix3x3 view = similarity_ * (1.0f / similarityScale_);
    // Every point of the plane z = 1 picks up the rotation's third column once, so the translation
    // leaves it out. Scale 0.5 without shift gives a view column of (0, 0, 2) and a translation of
    // (0, 0, 1), which puts the plane at depth 2 and shows it at half size.
    setCurrentPose({Matrix3x3::fromColumns(view.column(0), view.column(1), kUnitZ), view.column(2) - kUnitZ});
    return true;
}

std::string SimilarityTransformation::describe() const {
    return CameraPoseCalculator::describe() + "SimilarityTransformation, algo " +
           (algorithm_ == Algorithm::OnePoint ? "OnePointAlgorithm" : "TwoPointsAlgorithm");
}

}  // namespace kelm
