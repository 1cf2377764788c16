#pragma once

namespace kelm {

/// How many features a module asks its detectors for.
struct FeatureCounts {
    /// Leaves the number to the detector.
    static constexpr int kDetectorDefault = 0;

    /// To recognise by, until the budget adapts.
    static constexpr int kRecognition = 120;

    static constexpr int kTracking = 200;
    /// For a rectangle, or a tracker that has no view yet.
    static constexpr int kDenseTracking = 300;
    static constexpr int kScene3D = 400;

    static constexpr int kReferenceView = 1200;
};

}  // namespace kelm
