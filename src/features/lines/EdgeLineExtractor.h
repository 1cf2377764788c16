#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "features/lines/ChainFitting.h"
#include "features/lines/EdgeDrawing.h"
#include "features/lines/EdgeSegment.h"
#include "image/Image.h"

namespace kelm {

/// Finds the straight edges of an image: traces chains with `EdgeDrawing` and cuts them up with `fitChain`.
class EdgeLineExtractor {
public:
    struct Parameters {
        /// These three are those of `EdgeDrawing<uint8_t>::run`.
        int scanInterval;
        uint8_t gradientThreshold;
        int anchorThreshold;
        Straightness straightness;
    };

    /// Replaces the segments by those of `image`. False, and no segments, for an image without a gradient.
    [[nodiscard]] bool run(const Image& image, const Parameters& parameters);

    /// In the order of their chains. Seen from its start, with y pointing down, each has the brighter side on its
    /// right.
    [[nodiscard]] std::span<const EdgeSegment> segments() const { return segments_; }

private:
    EdgeDrawing<uint8_t> edges_;
    std::vector<EdgeSegment> segments_;
};

}  // namespace kelm
