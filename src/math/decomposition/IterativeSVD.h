#pragma once

#include <optional>

#include "math/decomposition/SVDAlgorithm.h"

namespace kelm {

/// Peels off the best rank-one approximation u vᵀ again and again, each found by power iteration from a start drawn
/// with `rand()`. A component that does not settle restarts the whole, so close singular values make it slow. The
/// iteration limit counts the power iterations of all attempts, and is 1,000,000 unless set.
class IterativeSVD final : public SVDAlgorithm {
public:
    using SVDAlgorithm::SVDAlgorithm;
    [[nodiscard]] bool compute(int iterationLimit) override;

private:
    /// One attempt from fresh starts. Returns the number of components that it took to explain A.
    std::optional<int> extractComponents();

    /// Iterates column k of U and V until their product fits `residual` no better.
    bool fitComponent(MatrixView<float> residual, int k);

    int iterationsLeft_ = 0;
};

}  // namespace kelm
