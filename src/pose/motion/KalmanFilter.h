#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

namespace kelm {

/// The Kalman filter of a state x that moves to F x and is measured as z = H x, with noise of covariance Q in the
/// motion and R in the measurement. Its owner fills in x, P, F, H, Q and R, which start as zeros.
struct KalmanFilter {
    KalmanFilter(int stateCount, int measurementCount);

    /// x⁻ = F x, z⁻ = H x⁻, P⁻ = F P Fᵀ + Q and S = H P⁻ Hᵀ + R.
    void predict();

    /// x = x⁻ + K (z - z⁻) and P = P⁻ - K H P⁻ for the gain K = P⁻ Hᵀ S⁻¹, from the last prediction. If S cannot be
    /// inverted, the measurement is ignored and that prediction stands.
    void correct(VectorView<float> measurement);

    Vector<float> state;                 ///< x
    Vector<float> predictedState;        ///< x⁻
    Vector<float> predictedMeasurement;  ///< z⁻
    Matrix<float> covariance;            ///< P
    Matrix<float> predictedCovariance;   ///< P⁻
    Matrix<float> innovationCovariance;  ///< S
    Matrix<float> transition;            ///< F
    Matrix<float> measurementMatrix;     ///< H
    Matrix<float> processNoise;          ///< Q
    Matrix<float> measurementNoise;      ///< R
};

}  // namespace kelm
