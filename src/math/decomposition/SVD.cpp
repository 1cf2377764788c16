/*
 * Runs a singular value decomposition through an interchangeable worker and answers solve,
 * determinant and inverse from its factors. Each compute replaces the worker, which holds the
 * input and the factors, and records the outcome in success_. The factor accessors need only a
 * worker, while the other three also require success_, so a failed run still exposes its factors
 * but is not used for solving.
 */
#include "math/decomposition/SVD.h"

#include <cmath>

#include "math/MatrixOperations.h"
#include "math/decomposition/HouseholderSVD.h"
#include "math/decomposition/IterativeSVD.h"
#include "math/decomposition/JacobiSVD.h"

namespace kelm {
namespace {

constexpr float kNegligible = SVDAlgorithm::kNegligible;

std::unique_ptr<SVDAlgorithm> makeWorker(SVD::Type type, MatrixView<float> a) {
    switch (type) {
        case SVD::Type::JacobiRowCyclic: return std::make_unique<JacobiRowCyclicSVD>(a);
        case SVD::Type::JacobiThreshold: return std::make_unique<JacobiThresholdSVD>(a);
        case SVD::Type::Householder: return std::make_unique<HouseholderSVD>(a);
        default: return std::make_unique<IterativeSVD>(a);
    }
}

template <typename T>
const T& emptyFactor() {
    static const T empty;
    return empty;
}

}  // namespace

SVD::SVD(MatrixView<float> a, Type type) : SVD(type) {
    static_cast<void>(compute(a));
}

bool SVD::compute(MatrixView<float> a) {
    // The old worker dies here, and references to its factors with it. A matrix with fewer rows
    // than columns leaves no worker, so the accessors fall back to empty factors.
    worker_ = a.rows() >= a.cols() ? makeWorker(type_, a) : nullptr;
    success_ = worker_ && worker_->compute(iterationLimit_);
    return success_;
}

const Matrix<float>& SVD::matrixU() const {
    // The worker may build U on this call, so this const method can still change state.
    return worker_ ? worker_->matrixU() : emptyFactor<Matrix<float>>();
}

const Matrix<float>& SVD::matrixV() const {
    return worker_ ? worker_->matrixV() : emptyFactor<Matrix<float>>();
}

const Vector<float>& SVD::singularValues() const {
    return worker_ ? worker_->singularValues() : emptyFactor<Vector<float>>();
}

bool SVD::solve(VectorView<float> b, Vector<float>& x) const {
    if (!success_ || b.length() < worker_->input().rows()) return false;
    const Vector<float>& values = singularValues();
    const Vector<float> components = matrixU().transposed() * b;
    Vector<float> scaled(values.length());
    for (int i = 0; i < components.length(); ++i) {
        // With S = (4, 0), components (8, 0) give scaled[0] = 2 and pass, but (8, 1) fails because
        // no x reaches that direction. Components past the end of S take the same test.
        if (i < values.length() && values[i] > kNegligible) {
            scaled[i] = components[i] / values[i];
        } else if (std::fabs(components[i]) > kNegligible) {
            return false;
        }
    }
    x.copyFrom(matrixV() * scaled);
    return true;
}

float SVD::determinant() const {
    // U and V are orthogonal with determinants of ±1, so S alone gives the magnitude: 3 and 2
    // yield 6. A failed decomposition also yields 0.
    return holdsSquareMatrix() ? productOf(singularValues()) : 0;
}

bool SVD::inverse(Matrix<float>& out) const {
    if (!holdsSquareMatrix()) return false;
    const Vector<float>& values = singularValues();
    if (values.empty()) return true;
    Matrix<float> reciprocals(values.length(), values.length());
    for (int i = 0; i < values.length(); ++i) {
        if (values[i] < kNegligible) return false;
        reciprocals(i, i) = 1.0f / values[i];
    }
    out = matrixV() * reciprocals * matrixU().transposed();
    return true;
}

std::string_view SVD::name() const {
    switch (type_) {
        case Type::JacobiRowCyclic: return "SVD Jacobi_row_cyclic";
        case Type::JacobiThreshold: return "SVD Jacobi_threshold";
        case Type::Iterative: return "SVD Iterative";
        case Type::Householder: return "SVD Householder";
    }
    return "SVD";
}

}  // namespace kelm
