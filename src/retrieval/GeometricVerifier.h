#pragma once

#include <vector>

#include "math/geometry/PointCorrespondence.h"
#include "retrieval/BoundedHeap.h"

namespace kelm {

/// For every document, the features that it has in common with a query. `model` is the stored feature and `ray` the
/// query's, each as (x, y, 1) with the position that `packedWordPosition` gives.
using CorrespondenceLists = std::vector<std::vector<PointCorrespondence>>;

/// Scores the best documents of a `BagOfFeatures` query anew, by how well their features' positions agree with the
/// query's. Callers supply the implementation.
class GeometricVerifier {
public:
    /// `results` is an empty heap whose capacity is also the number of candidates that the verifier gets.
    GeometricVerifier(bool needsCorrespondences, const BoundedHeap& results)
        : results_(results), needsCorrespondences_(needsCorrespondences) {}
    virtual ~GeometricVerifier() = default;

    /// Called before `verify` when the verifier needs them. The lists live until `verify` returns.
    virtual void setCorrespondences(const CorrespondenceLists&) {}

    /// Offers `results_` the new scores of those candidate documents that pass.
    virtual void verify(BoundedHeap& candidates) = 0;

    [[nodiscard]] bool needsCorrespondences() const { return needsCorrespondences_; }
    [[nodiscard]] const BoundedHeap& results() const { return results_; }

    /// Hands the results over and makes the heap ready for the next `verify`.
    [[nodiscard]] std::vector<BoundedHeap::Entry> takeResults() {
        std::vector<BoundedHeap::Entry> entries;
        entries.swap(results_.entries);
        results_.bound = results_.requestedBound;
        return entries;
    }

protected:
    BoundedHeap results_;

private:
    bool needsCorrespondences_;
};

}  // namespace kelm
