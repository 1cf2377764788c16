/*
 * Runs the motion models through the common holder interface and checks what they hold, what they
 * predict and how far they trust it. A table of factories lets one test body cover the models,
 * with flags for the two traits in which their expected results differ. Later tests pin the gains
 * of single models, the Kalman filter beneath some of them, and the smoother that spreads a jump
 * over time. Times are milliseconds on a 32-bit clock that may wrap, and a model has to see a
 * reset or an update before its predictions mean anything.
 */
#include <cstdint>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "math/geometry/Angles.h"
#include "pose/motion/KalmanFilter.h"
#include "pose/motion/MotionModelHolder.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::IsNear;
using test::referenceRotation;
using Holder = std::unique_ptr<MotionModelHolder>;

constexpr int32_t kLastTick = std::numeric_limits<int32_t>::max();

/// The reading of a wrapping clock.
int32_t after(int32_t start, int milliseconds) {
    // The sum is taken in 64 bits because signed 32-bit overflow is undefined; the cast then wraps
    // it, so one millisecond after the last tick is the lowest int32_t.
    return static_cast<int32_t>(int64_t{start} + milliseconds);
}

Pose at(float x, float z = 0) {
    return {Quaternion::identity(), {x, 0, z}};
}

Pose turned(const Vector3D& axis, float degrees, const Vector3D& translation = {}) {
    return {referenceRotation(axis, toRadians(degrees)), translation};
}

/// Turned about z after a tilt, which keeps the Euler angles regular.
Pose tilted(float degrees, const Vector3D& translation = {}) {
    return turned({1, 0, 0}, 30, translation).compose(turned({0, 0, 1}, degrees));
}

double degreesBetween(const Pose& a, const Pose& b) {
    return toDegrees(static_cast<float>(test::angleBetween(a.rotationMatrix(), b.rotationMatrix())));
}

// The first gain acts on the pose and the second on the velocity: a step of 0.1 moves the pose by
// 0.08 and leaves a velocity of 0.07 per step. A damping of 0 lets that velocity run on unchanged.
Holder damped(float damping = 0.5f) {
    return MotionModelHolder::createDamped(0.8f, 0.7f, damping);
}

Holder smoothed() {
    Holder holder = MotionModelHolder::createStatic();
    // In order: the length of the fade in milliseconds, two limits on the shift and one on the
    // turn, past which a change counts as a jump.
    holder->enableSmoothing(1000, 1.0f / 36, 0.01f, kPi / 16);
    return holder;
}

struct Kind {
    const char* name;
    // A plain function pointer, so that each test builds a fresh model; lambdas without captures
    // convert to it.
    Holder (*create)();
    bool isTimed;
    bool keepsUp;  ///< With a steady motion; the others trail it by a few frames.
};

constexpr Kind kKinds[] = {
    {"damped", [] { return damped(); }, true, false},
    {"undamped", [] { return damped(0); }, true, true},
    {"alpha-beta", [] { return MotionModelHolder::createAlphaBeta(0.5f, 0.2f); }, false, true},
    {"quaternion", [] { return MotionModelHolder::createQuaternionAlphaBeta(0.5f, 0.2f); }, false, false},
    {"timed alpha-beta", [] { return MotionModelHolder::createTimedAlphaBeta(0.5f, 0.2f, 0); }, true, true},
    {"timed quaternion", [] { return MotionModelHolder::createTimedQuaternionAlphaBeta(0.5f, 0.2f, 0.5f); }, true,
     false},
    {"Kalman", MotionModelHolder::createKalman, false, true},
    {"timed Kalman", MotionModelHolder::createTimedKalman, true, true},
};

TEST(MotionModelHolder, ClampsTheFirstConfidenceAndIgnoresLaterOnesNearZero) {
    const struct {
        float given;
        float stored;
        bool updates;
    } cases[] = {{1.7f, 1, true}, {0.4f, 0.4f, true}, {1e-6f, 1e-6f, true}, {5e-7f, 5e-7f, false}, {-2, 0, false}};
    for (const auto& [given, stored, updates] : cases) {
        SCOPED_TRACE(given);
        const Holder holder = MotionModelHolder::createStatic();
        holder->update(at(1), 0, given);
        EXPECT_TRUE(holder->isValid());
        holder->update(at(2), 10, given);
        // Handing back the pose already held, at a confidence of 0.9, must not raise the stored
        // value.
        holder->update(holder->currentPose(), 20, 0.9f);
        EXPECT_EQ(holder->confidence(), stored);
        EXPECT_THAT(holder->predictedPose(30), IsNear(at(updates ? 2 : 1), 0));
    }
}

TEST(MotionModels, StartAfreshWhenClonedOrInvalidated) {
    const auto follow = [](MotionModelHolder& holder, float speed) {
        // Each run begins again at time 0. A model that still remembered the time of its last run,
        // 90 ms, would take the new measurements for old ones, so equal predictions also show that
        // the clock was forgotten.
        for (int i = 0; i < 4; ++i) holder.update(tilted(20 * speed * i, {speed * i, 0, 2}), 30 * i, 0.8f);
        return holder.predictedPose(120).toMatrix4x4();
    };
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Matrix4x4 expected = follow(*kind.create(), 0.1f);
        const Holder used = kind.create();
        follow(*used, -0.3f);

        // A clone takes over the kind and its settings but none of the motion, so it starts at the
        // identity.
        const Holder clone = used->clone();
        EXPECT_FALSE(clone->isValid());
        EXPECT_EQ(clone->confidenceAt(50), 0);
        EXPECT_THAT(clone->predictedPose(50), IsNear(Pose(), 0));
        EXPECT_THAT(follow(*clone, 0.1f), IsNear(expected, 1e-6));

        used->invalidate();
        EXPECT_EQ(used->confidenceAt(100), 0);
        // Invalidating keeps the last pose as the prediction for whatever time is asked, but with
        // no confidence left.
        EXPECT_THAT(used->predictedPose(500), IsNear(used->currentPose(), 0));
        EXPECT_THAT(follow(*used, 0.1f), IsNear(expected, 1e-6));
    }
}

TEST(MotionModels, SettleOnAConstantMeasurement) {
    const Pose target = tilted(120, {0.3f, -0.2f, 0.5f});
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Holder holder = kind.create();
        holder->reset(tilted(100), 0, 1);
        for (int i = 1; i <= 200; ++i) holder->update(target, 30 * i, 1);
        EXPECT_THAT(holder->currentPose().translation(), IsNear(target.translation(), 1e-3));
        // The rotation-vector models leave alone what is less than 0.001 rad over their gain.
        EXPECT_LT(degreesBetween(holder->currentPose(), target), toDegrees(0.0021f));
    }
}

TEST(MotionModels, PredictASteadyMotionThroughAHalfTurnAndTheWrapOfTheClock) {
    // The angle passes 180° at frame 55, inside the range that is checked. The clock wraps between
    // frames 33 and 34, when 1000 ms have gone by.
    const auto poseAt = [](int frame) { return tilted(70.0f + 2.0f * frame, {0.01f * frame, -0.005f * frame, 2}); };
    const auto timeOf = [](int frame) { return after(kLastTick - 1000, 30 * frame); };
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Holder holder = kind.create();
        for (int frame = 0; frame < 80; ++frame) {
            const Pose truth = poseAt(frame);
            // The first 50 frames only let the models settle. After that each prediction is made
            // before the model has seen the frame it is compared with.
            if (frame >= 50) {
                const Pose predicted = holder->predictedPose(timeOf(frame));
                ASSERT_THAT(predicted.translation(), IsNear(truth.translation(), kind.keepsUp ? 1e-3 : 0.06));
                ASSERT_LT(degreesBetween(predicted, truth), kind.keepsUp ? 0.1 : 4);
            }
            holder->update(truth, timeOf(frame), 1);
        }
    }
}

TEST(MotionModels, TakeAQuaternionAndItsNegativeForOneRotation) {
    for (const Kind& kind : kKinds) {
        if (!kind.isTimed) continue;
        SCOPED_TRACE(kind.name);
        const Holder plain = kind.create();
        const Holder flipped = kind.create();
        for (int frame = 0; frame < 60; ++frame) {
            const Quaternion q = turned({1, 2, -1}, 2.0f * frame).quaternion();
            plain->update({q, {}}, 30 * frame, 0.9f);
            // From frame 30 on the sign is flipped, which describes the same rotation; a model
            // that took the plain difference of the quaternions would see a huge turn there.
            flipped->update({frame < 30 ? q : -q, {}}, 30 * frame, 0.9f);
            ASSERT_LT(degreesBetween(flipped->currentPose(), plain->currentPose()), 0.01) << frame;
        }
        if (kind.keepsUp) {
            // The last update was frame 59 at 1770 ms, so 1800 ms is frame 60, at 2° × 60 = 120°.
            EXPECT_LT(degreesBetween(flipped->predictedPose(1800), turned({1, 2, -1}, 120)), 0.1);
        }
    }
}

TEST(MotionModels, HeedTimeAndConfidenceOnlyIfTimed) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Holder holder = kind.create();
        holder->reset(at(0), 100, 0.5f);
        // For a timed model the first update brings no new time and the second lies in the past,
        // so neither may move it. An untimed model takes both.
        holder->update(at(0.5f), 100, 0.9f);
        holder->update(at(0.5f), 90, 0.9f);
        EXPECT_EQ(holder->currentPose().translation().x == 0, kind.isTimed);
        // A timed model keeps its confidence for exactly 1000 ms after the last accepted
        // measurement and loses it one millisecond later.
        EXPECT_EQ(holder->confidenceAt(1100), kind.isTimed ? 0.5f : 1);
        EXPECT_EQ(holder->confidenceAt(1101), kind.isTimed ? 0 : 1);
    }
}

TEST(MotionModels, ApplyTheirGainsToAStep) {
    const struct {
        const char* name;
        Holder holder;
        float step;
        float current;
        // With damping d, a velocity carries the pose on by (1 - exp(-d n)) / d steps' worth after
        // n steps. For d = 0.5 and n = 10 that is 1.986524, and without damping it is 10, hence
        // 0.08 + 0.07 × 10 = 0.78. The untimed models go on by a single step whatever the time.
        float predicted;  ///< Ten steps later, where time counts.
    } cases[] = {
        {"damped", damped(), 0.1f, 0.08f, 0.08f + 0.07f * 1.986524f},
        {"damped, jump", damped(), 1.5f, 1.5f, 1.5f + 1.05f * 1.986524f},
        {"undamped", damped(0), 0.1f, 0.08f, 0.78f},
        {"alpha-beta", MotionModelHolder::createAlphaBeta(0.5f, 0.2f), 1, 0.5f, 0.7f},
        {"quaternion", MotionModelHolder::createQuaternionAlphaBeta(0.5f, 0.2f), 1, 0.5f, 0.6f},
        {"timed alpha-beta", MotionModelHolder::createTimedAlphaBeta(0.5f, 0.2f, 0.5f), 2, 1, 1 + 0.4f * 1.986524f},
        {"timed quaternion", MotionModelHolder::createTimedQuaternionAlphaBeta(0.5f, 0.2f, 0), 2, 1, 5},
        {"Kalman", MotionModelHolder::createKalman(), 1, 1000.025f / 1000.035f, 2000.075f / 1000.035f},
        {"timed Kalman", MotionModelHolder::createTimedKalman(), 0.1f, 0.1f, 0.1f + 1000.05f / 1005.025f},
    };
    for (const auto& [name, holder, step, current, predicted] : cases) {
        SCOPED_TRACE(name);
        holder->reset(at(0), 0, 1);
        holder->update(at(step), 10, 1);
        EXPECT_THAT(holder->currentPose(), IsNear(at(current), 1e-5));
        EXPECT_THAT(holder->predictedPose(110), IsNear(at(predicted), 1e-5));
        // Asked twice, since predicting must not move the state.
        EXPECT_THAT(holder->predictedPose(110), IsNear(at(predicted), 1e-5));
    }
}

TEST(DampedQuaternionMotionModel, WeighsAMeasurementByItsConfidenceAndThenFades) {
    const Holder holder = damped();
    holder->reset(at(0), 0, 0.6f);
    holder->update(turned({0, 1, 0}, 10, {0.1f, 0, 0}), 20, 0.5f);
    // The gain of 0.8 is scaled by the confidence of 0.5, so 0.4 of the 10° and of the 0.1
    // arrives.
    EXPECT_THAT(holder->currentPose(), IsNear(turned({0, 1, 0}, 4, {0.04f, 0, 0}), 1e-5));

    // It loses (1 - 0.5) (1 - 0.6) / 2 of the larger confidence with each step.
    EXPECT_FLOAT_EQ(holder->confidenceAt(0), 0.6f);
    EXPECT_NEAR(holder->confidenceAt(70), 0.3f, 1e-6);
    EXPECT_EQ(holder->confidenceAt(200), 0);

    holder->update(at(0), 70, 0.2f);
    // The 0.6 has faded to 0.3 by then, and the larger of that and the new 0.2 is kept.
    EXPECT_NEAR(holder->confidence(), 0.3f, 1e-6);
}

TEST(DampedQuaternionMotionModel, KeepsItsQuaternionAtUnitLength) {
    const Holder holder = damped();
    const Pose still = tilted(120);
    // Rounding errors would pile up over this many updates if the quaternion were not kept
    // normalized.
    for (int frame = 0; frame < 10000; ++frame) holder->update(still, 33 * frame, 1);
    EXPECT_NEAR(holder->currentPose().quaternion().squaredNorm(), 1, 1e-5);
    EXPECT_THAT(holder->currentPose(), IsNear(still, 1e-4));
}

TEST(DampedQuaternionMotionModel, ExtrapolatesASlowSpinFarWithoutDamping) {
    const Holder holder = damped(0);
    const auto poseAt = [](int time) { return turned({1, 2, -1}, 0.01f * time); };
    for (int time = 0; time <= 600; time += 30) holder->update(poseAt(time), time, 1);
    // From 600 to 1500 ms the spin covers another 9°, thirty times the 0.3° between two updates,
    // and the prediction may miss by 2% of that.
    EXPECT_LT(degreesBetween(holder->predictedPose(1500), poseAt(1500)), 0.02 * 9);
}

TEST(AlphaBetaMotionModels, LeaveAHalfTurnWithoutAnAxisUncorrected) {
    for (const Holder& holder :
         {MotionModelHolder::createAlphaBeta(0.5f, 0.2f), MotionModelHolder::createTimedAlphaBeta(0.5f, 0.2f, 0)}) {
        holder->reset(Pose(), 0, 1);
        // A half turn is reached equally well in either sense, so the rotation vector has no
        // definite direction and the correction is left out.
        holder->update(turned({0, 0, 1}, 180), 10, 1);
        EXPECT_THAT(holder->predictedPose(20), IsNear(Pose(), 0));
    }
}

TEST(TimedKalmanMotionModel, PredictsASpinHoweverSlow) {
    // At 0.03° a frame, about 0.0005 rad, a limit that skipped tiny angles would swallow the spin,
    // so the slowest cases matter most here.
    for (const float degreesPerFrame : {0.0f, 0.03f, 0.1f, 0.3f}) {
        const Holder holder = MotionModelHolder::createTimedKalman();
        for (int frame = 0; frame < 150; ++frame) {
            const Pose truth = turned({1, 2, -1}, 60 + degreesPerFrame * frame);
            if (frame >= 20) {
                ASSERT_LT(degreesBetween(holder->predictedPose(33 * frame), truth), 0.01) << degreesPerFrame;
            }
            holder->update(truth, 33 * frame, 1);
        }
    }
}

TEST(KalmanFilter, WeighsByVarianceAndIgnoresAMeasurementThatItCannotWeigh) {
    KalmanFilter filter(1, 1);
    filter.state[0] = 1;
    filter.transition(0, 0) = 2;
    filter.measurementMatrix(0, 0) = 1;
    filter.predict();
    // No noise has been set and the covariance is still 0, so the weight would be 0 / 0. The
    // measurement is dropped and the predicted 2 × 1 = 2 stays.
    filter.correct(Vector<float>{9});
    EXPECT_EQ(filter.state[0], 2);

    filter.processNoise(0, 0) = 3;
    filter.measurementNoise(0, 0) = 1;
    filter.predict();
    filter.correct(Vector<float>{8});
    // The prediction is 2 × 2 = 4 with a variance of 3. Against a noise of 1 the gain is 3 / 4,
    // which gives 4 + 0.75 × (8 - 4) = 7 and leaves a variance of 0.25 × 3 = 0.75.
    EXPECT_FLOAT_EQ(filter.state[0], 7);
    EXPECT_FLOAT_EQ(filter.covariance(0, 0), 0.75f);
}

TEST(PoseSmoother, HoldsBackOnlyWhatExceedsAThreshold) {
    const Pose start = at(0, 5);
    const struct {
        const char* name;
        Pose from;
        Pose to;
        bool isJump;
    } cases[] = {
        {"short step", start, at(0.05f, 5), false},
        {"long step", start, at(0, 5.2f), true},
        {"small turn", start, turned({0, 0, 1}, 20, {0, 0, 5}), false},
        {"large turn", start, turned({0, 0, 1}, 30, {0, 0, 5}), true},
        {"negated quaternion", start, {-Quaternion::identity(), {0.05f, 0, 5}}, false},
        {"short step close to the camera", at(0, -0.8f), at(0.05f, -0.8f), true},
    };
    for (const auto& [name, from, to, isJump] : cases) {
        SCOPED_TRACE(name);
        // Cloning on purpose: the smoother and its limits have to come along.
        const Holder holder = smoothed()->clone();
        holder->update(from, 0, 1);
        holder->update(to, 30, 1);
        // At the moment of the jump nothing of it shows yet, so the smoothed pose is still the old
        // one.
        EXPECT_THAT(holder->predictSmoothed(30), IsNear(isJump ? from : to, 1e-5));
    }
}

TEST(PoseSmoother, FadesAJumpOutOverItsWindow) {
    // The second start makes the clock wrap in the middle of the fade.
    for (const int32_t jumpTime : {100, kLastTick - 200}) {
        const Holder holder = smoothed();
        holder->reset(at(0, 5), jumpTime - 30, 1);
        holder->update(turned({0, 0, 1}, 40, {0, 0, 6}), jumpTime, 1);
        EXPECT_THAT(holder->predictSmoothed(jumpTime - 1), IsNear(holder->currentPose(), 1e-5));
        // Halfway through the window of 1000 ms half of the 40° and half of the step from 5 to 6
        // is shown.
        EXPECT_THAT(holder->predictSmoothed(after(jumpTime, 500)), IsNear(turned({0, 0, 1}, 20, {0, 0, 5.5f}), 1e-5));

        // A second jump shows at once, with what is left of the first.
        holder->update(turned({0, 0, 1}, 40, {0, 0, 9}), after(jumpTime, 750), 1);
        // After 750 ms a quarter of the first jump is still held back, 10° and 0.25, and this is
        // taken off the new pose at depth 9. The second jump adds nothing to it and does not
        // restart the window.
        EXPECT_THAT(holder->predictSmoothed(after(jumpTime, 750)), IsNear(turned({0, 0, 1}, 30, {0, 0, 8.75f}), 1e-5));
        EXPECT_THAT(holder->predictSmoothed(after(jumpTime, 1000)), IsNear(holder->currentPose(), 1e-5));
    }
}

TEST(PoseSmoother, StartsFromTheCurrentPoseAndEndsWithAResetOrItsRemoval) {
    const Holder holder = MotionModelHolder::createStatic();
    holder->reset(at(1), 0, 1);
    holder->enableSmoothing(1000, 1, 0.01f, 1);
    holder->update(at(2), 10, 1);
    // Smoothing was switched on after the pose was set, yet the first update is already compared
    // with that pose and held back.
    EXPECT_THAT(holder->predictSmoothed(10), IsNear(at(1), 1e-5));

    // A reset is meant to be seen at once, so it is not treated as a jump.
    holder->reset(at(3), 20, 1);
    EXPECT_THAT(holder->predictSmoothed(20), IsNear(at(3), 1e-5));

    holder->update(at(4), 30, 1);
    holder->removeSmoother();
    EXPECT_THAT(holder->predictSmoothed(30), IsNear(at(4), 1e-5));
}

}  // namespace
}  // namespace kelm
