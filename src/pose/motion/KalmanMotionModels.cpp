#include "pose/motion/KalmanMotionModels.h"

#include <algorithm>
#include <cmath>

#include "math/MatrixOperations.h"
#include "math/Scalar.h"
#include "math/geometry/Angles.h"

namespace kelm {
namespace {

constexpr float kAccelerationVariance = 0.1f;
constexpr float kUnknownRateVariance = 1000.0f;

// `KalmanMotionModel` measures three angles and three coordinates. In its state each is followed by its rate.
constexpr int kAngleCount = 3;
constexpr int kPoseValueCount = 6;

// Where the parts of the state of `TimedKalmanMotionModel` begin. It measures the first two.
constexpr int kTranslation = 0;
constexpr int kRotation = 3;
constexpr int kVelocity = 7;
constexpr int kAngularVelocity = 10;
constexpr int kTimedStateCount = 13;
constexpr int kTimedMeasurementCount = kVelocity;

/// The variance of a measurement of confidence 0.
constexpr float kNoiseScale = 10.0f;

Vector3D vectorAt(VectorView<float> values, int first) {
    return {values[first], values[first + 1], values[first + 2]};
}

Vector<float> eulerValuesOf(const Pose& pose) {
    const Vector3D& e = pose.eulerAngles();
    const Vector3D& t = pose.translation();
    return {e.x, e.y, e.z, t.x, t.y, t.z};
}

Pose poseOfEulerValues(VectorView<float> values) {
    Pose pose;
    pose.setEulerAngles(vectorAt(values, 0), vectorAt(values, kAngleCount));
    return pose;
}

Vector<float> quaternionValuesOf(const Quaternion& q, const Vector3D& t) {
    return {t.x, t.y, t.z, q.x, q.y, q.z, q.w};
}

Pose poseOfQuaternionValues(VectorView<float> values) {
    return {Quaternion(vectorAt(values, kRotation), values[kRotation + 3]).normalized(),
            vectorAt(values, kTranslation)};
}

/// The matrix of q ↦ ω q for quaternions written scalar first. The state has the scalar last, so its ω is not the
/// physical angular velocity; but the filter estimates ω through this same matrix.
Matrix4x4 productMatrix(const Vector3D& w) {
    Matrix4x4 b;
    b.setRow(0, {0.0f, -w.x, -w.y, -w.z});
    b.setRow(1, {w.x, 0.0f, -w.z, w.y});
    b.setRow(2, {w.y, w.z, 0.0f, -w.x});
    b.setRow(3, {w.z, -w.y, w.x, 0.0f});
    return b;
}

}  // namespace

KalmanMotionModel::KalmanMotionModel() : filter_(2 * kPoseValueCount, kPoseValueCount) {
    constexpr float kMeasurementVariance = 0.01f;
    constexpr float q = kAccelerationVariance;
    const Matrix<float> step({{1.0f, 1.0f}, {0.0f, 1.0f}});
    const Matrix<float> stepNoise({{0.25f * q, 0.5f * q}, {0.5f * q, q}});

    for (int i = 0; i < kPoseValueCount; ++i) {
        filter_.transition.window(2 * i, 2 * i, 2, 2).copyFrom(step);
        filter_.processNoise.window(2 * i, 2 * i, 2, 2).copyFrom(stepNoise);
        filter_.measurementMatrix(i, 2 * i) = 1.0f;
    }
    filter_.measurementNoise.diagonal().fill(kMeasurementVariance);
}

std::unique_ptr<MotionModel> KalmanMotionModel::clone() const {
    return std::make_unique<KalmanMotionModel>();
}

void KalmanMotionModel::reset(const Pose& pose, int32_t time, float /*confidence*/) {
    MotionModel::reset(pose, time, 1.0f);

    filter_.state = filter_.measurementMatrix.transposed() * eulerValuesOf(pose);
    filter_.covariance.fill(0.0f);
    for (int i = 0; i < kPoseValueCount; ++i) filter_.covariance(2 * i + 1, 2 * i + 1) = kUnknownRateVariance;
    predictNextStep();
}

void KalmanMotionModel::update(const Pose& pose, int32_t /*time*/, float /*confidence*/) {
    Vector<float> measurement = eulerValuesOf(pose);
    // An angle that passes ±π has not moved by a whole turn.
    for (int i = 0; i < kAngleCount; ++i) {
        const float predicted = filter_.predictedMeasurement[i];
        measurement[i] = predicted + std::remainder(measurement[i] - predicted, 2.0f * kPi);
    }

    filter_.correct(measurement);
    currentPose_ = poseOfEulerValues(filter_.measurementMatrix * filter_.state);
    predictNextStep();
}

void KalmanMotionModel::predictNextStep() {
    filter_.predict();
    predictedPose_ = poseOfEulerValues(filter_.predictedMeasurement);
}

TimedKalmanMotionModel::TimedKalmanMotionModel() : filter_(kTimedStateCount, kTimedMeasurementCount) {
    filter_.measurementMatrix.diagonal().fill(1.0f);
}

std::unique_ptr<MotionModel> TimedKalmanMotionModel::clone() const {
    return std::make_unique<TimedKalmanMotionModel>();
}

void TimedKalmanMotionModel::reset(const Pose& pose, int32_t time, float confidence) {
    TimedMotionModel::reset(pose, time, confidence);

    // The velocities, which the shorter vector lacks, become 0.
    filter_.state.copyFrom(quaternionValuesOf(pose.quaternion(), pose.translation()));
    filter_.covariance.fill(0.0f);
    for (int i = 0; i < kTimedStateCount; ++i) {
        filter_.covariance(i, i) = i < kVelocity ? (1.5f - confidence) * kNoiseScale : kUnknownRateVariance;
    }
    filter_.measurementNoise.fill(0.0f);
    setProcessNoise(1.0f);
}

Pose TimedKalmanMotionModel::extrapolate(float steps) {
    setTransition(steps);
    filter_.predict();
    return poseOfQuaternionValues(filter_.predictedState);
}

Pose TimedKalmanMotionModel::correct(const Pose& measured, float steps, float confidence) {
    filter_.measurementNoise.diagonal().fill((1.0f - confidence) * kNoiseScale);
    setProcessNoise(steps);

    // q and -q are one rotation, but only the nearer of them can be blended with the prediction.
    const Quaternion& q = measured.quaternion();
    filter_.correct(quaternionValuesOf(q.dot(predictedPose_.quaternion()) < 0.0f ? -q : q, measured.translation()));

    Pose corrected = poseOfQuaternionValues(filter_.state);
    Vector<float>::view(filter_.state.data(), kTimedMeasurementCount)
        .copyFrom(quaternionValuesOf(corrected.quaternion(), corrected.translation()));
    return corrected;
}

void TimedKalmanMotionModel::setTransition(float steps) {
    filter_.transition.setIdentity();
    for (int k = 0; k < 3; ++k) filter_.transition(kTranslation + k, kVelocity + k) = steps;
    setRotationTransition(steps);
}

/// In s steps the quaternion becomes (σ B(ω) + cos h) q, with h = s |ω| / 2 and σ = sin h / |ω|. Its rows of the
/// transition are the derivatives of that by q and by ω.
void TimedKalmanMotionModel::setRotationTransition(float steps) {
    // The derivatives by ω are needed at rest too: without them no measurement could hold a small ω in check.
    constexpr float kLeastRate = 1e-6f;
    const Vector3D omega = vectorAt(filter_.state, kAngularVelocity);
    const float rate = std::max(omega.length(), kLeastRate);

    const float h = steps * rate / 2.0f;
    const float sine = core::fastSin(h);
    const float cosine = core::fastCos(h);
    const float sigma = sine / rate;
    const Matrix4x4 b = productMatrix(omega);
    const Matrix4x4 byQuaternion = sigma * b + cosine * Matrix4x4::identity();

    // The derivatives of σ and of cos h by ωₖ are ωₖ times these.
    const float c1 = (h * cosine - sine) / (rate * rate * rate);
    const float c2 = -steps / 2.0f * sigma;
    const Vector4D q(vectorAt(filter_.state, kRotation), filter_.state[kRotation + 3]);
    const Vector4D alongOmega = c1 * (b * q) + c2 * q;

    const auto setColumn = [this](int column, const Vector4D& derivative) {
        for (int r = 0; r < 4; ++r) filter_.transition(kRotation + r, column) = derivative[r];
    };
    for (int c = 0; c < 4; ++c) setColumn(kRotation + c, byQuaternion.column(c));
    for (int k = 0; k < 3; ++k) {
        const Vector3D axis = Matrix3x3::identity().column(k);
        setColumn(kAngularVelocity + k, omega[k] * alongOmega + sigma * (productMatrix(axis) * q));
    }
}

/// The spread that an unknown, constant acceleration causes in that many steps.
void TimedKalmanMotionModel::setProcessNoise(float steps) {
    const float rateVariance = kAccelerationVariance * steps * steps;
    Matrix<float>& noise = filter_.processNoise;
    const auto couple = [&noise](int i, int j, float covariance) { noise(i, j) = noise(j, i) = covariance; };

    for (int i = 0; i < kTimedStateCount; ++i) {
        noise(i, i) = i < kVelocity ? 0.25f * rateVariance * steps * steps : rateVariance;
    }
    for (int k = 0; k < 3; ++k) {
        couple(kTranslation + k, kVelocity + k, 0.5f * rateVariance * steps);
        for (int r = 0; r < 4; ++r) couple(kRotation + r, kAngularVelocity + k, rateVariance * steps / 6.0f);
    }
}

}  // namespace kelm
