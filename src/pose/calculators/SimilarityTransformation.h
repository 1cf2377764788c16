#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "features/ImageRegion.h"
#include "pose/calculators/AffineHomography.h"

namespace kelm {

/// Estimates the similarity S = [a -b tx; b a ty; 0 0 1] from the x and y of the model points to those of the rays, and
/// the pose of a camera that sees the plane z = 1 so, looking straight at it.
///
/// The model is `similarity`; the inherited `homography`, `scale` and `angle` take no part. A fit that fails changes
/// nothing, and none gives a scale below 10⁻⁶ or a model that is not finite. The default threshold is 0.01.
class SimilarityTransformation final : public AffineHomography, public RegionTracker {
public:
    /// How many correspondences make a sample. One is enough only while auxiliary records give scale and angle.
    enum class Algorithm : uint32_t {
        OnePoint = 0,
        TwoPoints = 1,  ///< Also serves every value that has no name.
    };

    explicit SimilarityTransformation(Algorithm algorithm);

    [[nodiscard]] const Matrix3x3& similarity() const { return similarity_; }
    [[nodiscard]] float similarityScale() const { return similarityScale_; }
    /// In radians, from x toward y. Only auxiliary records are judged by it, and `fitTwoPoints` leaves it behind.
    [[nodiscard]] float similarityAngle() const { return similarityAngle_; }

    /// Takes scale and angle from the features, and maps the model point exactly.
    [[nodiscard]] bool fitOnePoint(const PointCorrespondence& c, const FeatureScaleAngle& features);

    /// Maps both points exactly. Fails when the model points are less than 0.001 apart or the image points coincide.
    [[nodiscard]] bool fitTwoPoints(const PointCorrespondence& c1, const PointCorrespondence& c2);

    /// The same, but fails unless the result agrees with both pairs of features.
    [[nodiscard]] bool fitTwoPointsChecked(const PointCorrespondence& c1, const FeatureScaleAngle& features1,
                                           const PointCorrespondence& c2, const FeatureScaleAngle& features2);

    /// Makes the pose, with its tilt taken out, the prior, and its view of the plane the model. That is the identity
    /// when the plane is not ahead.
    void setPose(const Matrix4x4& pose) override;

    /// Turns the similarity into the current pose. Never fails.
    [[nodiscard]] bool refine(const std::vector<bool>& inliers) override;

    [[nodiscard]] std::string describe() const override;

    [[nodiscard]] int sampleSize() const override;
    /// Three or more correspondences are fitted by least squares.
    [[nodiscard]] bool fit(std::span<const int> indices) override;
    /// Measured on the side where distances are smaller: in the image up to scale 1, else in the model plane.
    [[nodiscard]] float residual(int index) const override;
    void saveBest() override { bestSimilarity_ = similarity_; }
    void restoreBest() override { setSimilarity(bestSimilarity_); }

private:
    bool fitLeastSquares(std::span<const int> indices);
    void setSimilarity(const Matrix3x3& similarity);
    void setSimilarity(const Matrix3x3& similarity, float scale, float angle);

    Algorithm algorithm_;
    Matrix3x3 similarity_;
    Matrix3x3 inverseSimilarity_;
    float similarityScale_ = 1.0f;
    float similarityAngle_ = 0.0f;
    Matrix3x3 bestSimilarity_;
};

}  // namespace kelm
