/*
 * Runs a linear Kalman filter in two phases: `predict` fills the predicted members from the state,
 * and `correct` turns them and a measurement into the new state. `correct` leaves the predicted
 * members alone, so a second call without a new `predict` replaces the first result instead of
 * adding to it.
 */
#include "pose/motion/KalmanFilter.h"

#include "math/MatrixOperations.h"
#include "math/decomposition/LU.h"

namespace kelm {
namespace {

/// a + factor · b.
Matrix<float> sum(Matrix<float> a, MatrixView<float> b, float factor = 1.0f) {
    // The size comes from `a` alone, so `b` must have at least as many rows and columns.
    for (int r = 0; r < a.rows(); ++r) {
        for (int c = 0; c < a.cols(); ++c) a.unchecked(r, c) += factor * b.unchecked(r, c);
    }
    return a;
}

}  // namespace

KalmanFilter::KalmanFilter(int stateCount, int measurementCount)
    : state(stateCount),
      predictedState(stateCount),
      predictedMeasurement(measurementCount),
      covariance(stateCount, stateCount),
      predictedCovariance(stateCount, stateCount),
      innovationCovariance(measurementCount, measurementCount),
      transition(stateCount, stateCount),
      measurementMatrix(measurementCount, stateCount),
      processNoise(stateCount, stateCount),
      measurementNoise(measurementCount, measurementCount) {}

void KalmanFilter::predict() {
    predictedState = transition * state;
    predictedMeasurement = measurementMatrix * predictedState;
    predictedCovariance = sum(transition * covariance * transition.transposed(), processNoise);
    innovationCovariance =
        sum(measurementMatrix * predictedCovariance * measurementMatrix.transposed(), measurementNoise);
}

void KalmanFilter::correct(VectorView<float> measurement) {
    // Stored first, so that the early return below leaves the prediction as the result.
    state = predictedState;
    covariance = predictedCovariance;

    LUP decomposition;
    Matrix<float> inverse;
    if (!decomposition.decompose(innovationCovariance) || !decomposition.inverse(inverse)) return;
    // With one state, H = 1, a predicted variance of 3 and noise 1, S is 4 and the gain 0.75. An
    // innovation of 2 then moves the state by 1.5, and the variance falls to 3 - 0.75 · 3 = 0.75.
    const Matrix<float> gain = predictedCovariance * measurementMatrix.transposed() * inverse;

    Vector<float> innovation(predictedMeasurement.length());
    for (int i = 0; i < innovation.length(); ++i) innovation[i] = measurement[i] - predictedMeasurement[i];
    const Vector<float> correction = gain * innovation;
    for (int i = 0; i < state.length(); ++i) state[i] += correction[i];

    covariance = sum(predictedCovariance, gain * measurementMatrix * predictedCovariance, -1.0f);
}

}  // namespace kelm
