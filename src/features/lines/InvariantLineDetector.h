#pragma once

#include <string>

#include "features/lines/LineDetector.h"

namespace kelm {

/// Finds lines at several scales. A reference frame, which has the id 0, is searched at `scaleCount` scales half an
/// octave apart, and these share the wanted count in proportion to their widths. Any other frame is searched on pyramid
/// level `trackingLevel` alone. The full-size image is blurred first.
class InvariantLineDetector final : public LineDetector {
public:
    InvariantLineDetector(int trackingLevel, int scaleCount, int minLength, int countTolerance);

    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override { return "Invariant line detector"; }

private:
    void detectAllScales(Frame& frame, int wanted);
    void detectScale(Frame& frame, int wanted, int levelCode);

    int trackingLevel_;
    int scaleCount_;
};

}  // namespace kelm
