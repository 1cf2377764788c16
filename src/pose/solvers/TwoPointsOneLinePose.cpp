#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "pose/geometry/Rotations.h"
#include "pose/solvers/PointLinePose.h"
#include "pose/solvers/PoseCandidates.h"

namespace kelm {
namespace {

constexpr float kTolerance2 = 1e-6f;

bool liesOn(const PointCorrespondence& point, const LineCorrespondence& line) {
    constexpr float kMinImageDistance = 0.001f;
    const Vector3D offset = line.model.point - point.model;
    const Vector3D& direction = line.model.direction;
    return direction.cross(offset).squaredLength() <=
               kTolerance2 * direction.squaredLength() * offset.squaredLength() ||
           line.image.distanceTo(point.ray.toVector2D()) < kMinImageDistance * point.ray.length();
}

bool coincide(const PointCorrespondence& a, const PointCorrespondence& b) {
    return (a.model - b.model).squaredLength() < kTolerance2 || (a.ray - b.ray).squaredLength() < kTolerance2;
}

/// The sample in frames in which the plane of the image line is y = 0, the first model point is the origin, the second
/// lies on the x axis and the model line lies in z = 0.
struct CanonicalSample {
    Matrix3x3 fromCamera;
    Matrix3x3 fromModel;
    Vector2D image1;
    Vector2D image2;
    float x2;
    /// Two points of the model line, the first of them off the x axis.
    Vector2D p;
    Vector2D q;
};

Matrix3x3 canonicalCameraFrame(const Line2D& line) {
    const auto [a, b, c] = line;
    const Vector2D point = std::abs(b) < std::abs(a) ? Vector2D((-c - b) / a, 1.0f) : Vector2D(1.0f, (-c - a) / b);
    return rotationOntoZ({point, 1.0f}, {b, -a, 0.0f});
}

CanonicalSample canonicalSample(const LineCorrespondence& line, const PointCorrespondence& point1,
                                const PointCorrespondence& point2) {
    const Vector3D baseline = point2.model - point1.model;
    Vector3D toLine = line.model.point - point1.model;
    if (baseline.cross(toLine).squaredLength() < kTolerance2) toLine -= line.model.direction;

    const Matrix3x3 fromCamera = canonicalCameraFrame(line.image);
    const Matrix3x3 fromModel = rotationOntoX(baseline, toLine);
    return {.fromCamera = fromCamera,
            .fromModel = fromModel,
            .image1 = (fromCamera * point1.ray).toVector2D(),
            .image2 = (fromCamera * point2.ray).toVector2D(),
            .x2 = baseline.length(),
            .p = (fromModel * toLine).xy(),
            .q = (fromModel * (line.model.secondPoint() - point1.model)).xy()};
}

/// The canonical pose, as far as the sample determines it: all three can change sign together, and the last element of
/// the row on its own.
struct CanonicalSolution {
    Vector3D firstColumn;
    Vector3D middleRow;
    /// Of the first point.
    float depth;
};

std::optional<CanonicalSolution> solveCanonical(const CanonicalSample& sample) {
    constexpr double kRoundingOfSquare = 0.001;
    const double g1 = sample.image1.x, h1 = sample.image1.y;
    const double g2 = sample.image2.x, h2 = sample.image2.y;
    const double px = sample.p.x, py = sample.p.y;
    const double qx = sample.q.x, qy = sample.q.y;
    const double x2 = sample.x2;

    // In units of the first point's depth, the line's conditions give (s, c) of the middle row (s, c, e), and the
    // second point's then give the first column (a, s, b). The two are equally long.
    const double s = (qy - py) * h1 / (qx * py - px * qy);
    const double c = -(px * s + h1) / py;
    const double a = (h1 * g2 + g2 * x2 * s - g1 * h2) / (h2 * x2);
    const double b = (x2 * s - h2 + h1) / (h2 * x2);
    const double e2 = a * a + b * b - c * c;
    if (e2 < -kRoundingOfSquare) return std::nullopt;

    const double depth = 1 / std::sqrt(s * s + a * a + b * b);
    const auto unit = [depth](double value) { return static_cast<float>(value * depth); };
    return CanonicalSolution{
        {unit(a), unit(s), unit(b)}, {unit(s), unit(c), unit(std::sqrt(std::max(e2, 0.0)))}, static_cast<float>(depth)};
}

}  // namespace

int solvePoseTwoPointsOneLine(const LineCorrespondence& line, const PointCorrespondence& point1,
                              const PointCorrespondence& point2, PoseSolutions& poses) {
    if (liesOn(point1, line) || liesOn(point2, line) || coincide(point1, point2)) return 0;

    const CanonicalSample sample = canonicalSample(line, point1, point2);
    const std::optional<CanonicalSolution> solution = solveCanonical(sample);
    if (!solution) return 0;

    const std::array points = {point1, point2};
    PoseCandidates candidates(points, {&line, 1}, poses);
    const Matrix3x3 toCamera = sample.fromCamera.transpose();
    for (const float sigma : {1.0f, -1.0f}) {
        for (const float tau : {1.0f, -1.0f}) {
            // A rotation takes the x axis to its first column, and its middle row to the y axis.
            const Vector3D row(sigma * solution->middleRow.xy(), tau * solution->middleRow.z);
            const Matrix3x3 canonical = rotationBetweenPairs({1, 0, 0}, row, sigma * solution->firstColumn, {0, 1, 0});
            const Matrix3x3 rotation = toCamera * canonical * sample.fromModel;
            const Vector3D firstPoint = toCamera * Vector3D(sample.image1, 1.0f) * (sigma * solution->depth);
            candidates.offer({rotation, firstPoint - rotation * point1.model});
        }
    }
    return candidates.count();
}

}  // namespace kelm
