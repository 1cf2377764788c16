/*
 * Runs a homography or essential matrix calculator once and hands its result back as a pose. The
 * homography path starts from the caller's estimate and normal, fits robustly, refines on the
 * inliers and then rescales the translation by the plane's known distance. Arguments that serve as
 * both input and output are loaded first and overwritten only after both stages succeed.
 */
#include "pose/views/PlanarPose.h"

#include <cstdint>

#include "pose/calculators/EssentialMatrix.h"
#include "pose/calculators/Homography.h"

namespace kelm {

bool planarPoseFromHomography(const std::vector<PointCorrespondence>& correspondences, Matrix3x3& homography,
                              double& offset, Vector3D& normal, Matrix4x4& pose) {
    constexpr uint32_t kMaxTrials = 500;
    constexpr float kMinDistance = 0.001f;

    Homography calculator(/*normalise=*/true);
    calculator.setMaxTrials(kMaxTrials);
    calculator.setHomography(homography);
    calculator.setPlaneNormal(normal);
    calculator.setCorrespondences(&correspondences);
    std::vector<bool> inliers;
    // The order matters: `refine` works on the inliers that `robustFit` has just marked, and is
    // not reached when that returns 0.
    if (calculator.robustFit(inliers, {}, PoseSearchMethod::Msac) == 0 || !calculator.refine(inliers)) return false;

    homography = calculator.homography();
    normal = calculator.planeNormal();
    const Matrix3x3 rotation = calculator.rotation();
    Vector3D translation = calculator.scaledTranslation();
    if (calculator.planeDistance() > kMinDistance) {
        // The old offset sets the scale and must be used before the next line changes it: an
        // offset of 2 with a calculated distance of 0.5 multiplies the translation by 4.
        translation *= static_cast<float>(offset) / calculator.planeDistance();
        offset -= translation.dot(rotation.transpose() * normal);
    }
    pose = {rotation, translation};
    return true;
}

bool planarPoseFromHomographyKeepNormal(const std::vector<PointCorrespondence>& correspondences, Matrix3x3& homography,
                                        double& offset, Matrix4x4& pose) {
    Vector3D noHint;
    return planarPoseFromHomography(correspondences, homography, offset, noHint, pose);
}

bool essentialFromCorrespondences(const std::vector<PointCorrespondence>& correspondences, Matrix3x3& essential,
                                  Matrix4x4& pose) {
    EssentialMatrix calculator;
    if (!calculator.fitAll(correspondences)) return false;
    essential = calculator.essential();
    pose = calculator.getPose();
    return true;
}

}  // namespace kelm
