/*
 * Follows tracked targets through the steps of a frame: a pose is measured with setPose(),
 * committed at a time, and from then on read back through poseAt() and confidenceAt(). A target
 * keeps a current pose and confidence next to reference ones, and commit() decides whether the
 * current measurement replaces the reference or the reference fades. The set reuses targets by id,
 * drops weak ones and passes gravity on to them. The last tests write the targets' poses into a
 * frame, where a target's index in the set serves as the pose id.
 */
#include "engine/targets/TargetSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/figures/ImageFigure.h"
#include "engine/figures/Polyhedron.h"
#include "engine/targets/FramePoses.h"
#include "features/Frame.h"
#include "pose/motion/MotionModelHolder.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

Pose tiltedPose() {
    return Pose(plantedPose({.depth = 2, .roll = 0.5f, .tilt = 0.4f, .tiltDirection = 1, .offset = {0.1f, -0.05f}}));
}

Pose translated(float x) {
    return {Quaternion::identity(), {x, 0, 0}};
}

// Only measures the pose and commits nothing, so the reference values stay as they are until a
// test sets them.
TrackedTarget& add(TargetSet& targets, int id, float confidence) {
    TrackedTarget& target = targets[targets.addTarget(id)];
    target.setPose(tiltedPose(), confidence);
    return target;
}

TEST(TrackedTarget, ConfirmsAMeasuredPoseAndFadesWithoutOne) {
    TrackedTarget target(1);
    target.setPose(translated(1), 1);
    target.commit(0);
    EXPECT_EQ(target.referenceConfidence(), 1);

    for (const float expected : {0.9f, 0.81f}) {
        // A confidence of 0.3 is too low to confirm the new pose. commit() goes back to the
        // reference pose and multiplies its confidence by 0.9, giving 0.9 and then 0.81.
        target.setPose(translated(5), 0.3f);
        target.commit(0);
        EXPECT_FLOAT_EQ(target.currentConfidence(), expected);
        EXPECT_FLOAT_EQ(target.confidenceAt(0), expected);
        EXPECT_EQ(target.currentPose(), translated(1));
        EXPECT_EQ(target.poseAt(0), translated(1));
    }

    // No pose was set since the last commit, so the faded 0.81 is still the current confidence.
    // That is high enough to count as a measurement, so it doesn't fade to 0.729.
    target.commit(0);
    EXPECT_FLOAT_EQ(target.referenceConfidence(), 0.81f) << "a confidence that was left standing confirms itself";
}

TEST(TrackedTarget, FeedsItsMotionModelAndRestartsItAfterBeingLost) {
    const auto prototype = MotionModelHolder::createDamped(0.8f, 0.7f, 0.5f);
    TrackedTarget target(1, prototype.get());
    // Five more milliseconds, or whatever the unit of the clock is, take the time past its largest
    // value: start + 10 wraps round to 5. Time differences have to come out right across that.
    const uint32_t start = UINT32_MAX - 4;
    target.setPose(translated(0), 1);
    target.commit(start);
    target.setPose(translated(0.1f), 1);
    target.commit(start + 10);
    // The model expects 0 and moves by 0.8 of the way to the measured 0.1.
    EXPECT_NEAR(target.poseAt(start + 10).translation().x, 0.08f, 1e-6);
    EXPECT_LT(target.confidenceAt(start + 5000), 1);

    // The low reference confidence makes the target count as lost. The next good pose then starts
    // the model afresh, so 3 comes back exactly, with no smoothing towards 0.1 and no speed
    // carried on.
    target.resetPose(translated(0.1f), 0.3f);
    target.setPose(translated(3), 1);
    target.commit(start + 20);
    EXPECT_EQ(target.poseAt(start + 40), translated(3));
}

TEST(TrackedTarget, StartsANewMotionModelOnlyInPlaceOfAStartedOne) {
    const auto prototype = MotionModelHolder::createStatic();
    TrackedTarget target(1, prototype.get());
    target.resetPose(translated(2), 0.7f);
    target.setMotionModel(prototype.get());
    // The model being replaced had not been started by a commit, so the new one isn't started
    // either.
    EXPECT_FALSE(target.motionModel()->isValid());

    target.commit(0);
    target.resetPose(translated(4), 0.6f);
    // The prototype is the very model being replaced, so it has to be copied before the old one
    // goes. The new model starts at once from the reference pose and confidence.
    target.setMotionModel(target.motionModel());
    EXPECT_EQ(target.poseAt(0), translated(4));
    EXPECT_EQ(target.confidenceAt(0), 0.6f);

    // Without a model poseAt() falls back on the reference pose.
    target.setMotionModel(nullptr);
    target.resetPose(translated(6), 0.5f);
    EXPECT_EQ(target.poseAt(0), translated(6));
}

TEST(TrackedTarget, ShiftsItsCentreAcrossTheImageAndTurnsAboutIt) {
    TrackedTarget target(1);
    target.resetPose(tiltedPose(), 1);
    // The current pose is made to differ from the reference, so the result shows that the shift
    // starts from the reference.
    target.setPose(Pose(), 1);
    EXPECT_THAT(target.shiftedPose({}, Quaternion::identity()), IsNear(tiltedPose(), 1e-6));

    const Matrix3x3 turn = referenceRotation({1, 2, 3}, 0.3);
    const Pose moved = target.shiftedPose({0.03f, -0.02f}, Quaternion::fromRotationMatrix(turn));
    // The centre of the plane, (0, 0, 1), is seen at (0.1, -0.05) and moves by (0.03, -0.02). Its
    // depth of 2 stays the same, which gives the factor 2, and the turn doesn't move it.
    EXPECT_THAT(moved.transformPoint({0, 0, 1}), IsNear({2 * 0.13, 2 * -0.07, 2}, 1e-5));
    EXPECT_THAT(moved.rotationMatrix(), IsNear(tiltedPose().rotationMatrix() * turn, 1e-5));
}

TEST(TrackedTarget, KeepsAFigureOfTheWantedKindAndReplacesAnother) {
    TrackedTarget target(1);
    EXPECT_FALSE(target.queryFigure("Image"));
    EXPECT_FALSE(target.figureParam("Aspect"));
    EXPECT_EQ(target.figureOutline(), nullptr);

    target.obtainFigure<Polyhedron>();
    EXPECT_EQ(target.queryFigureInterface<ImageFigure>(), nullptr);
    // Asking for another kind replaces the polyhedron. Asking for the same kind again must return
    // the same figure, or the aspect of 0.5 would be lost.
    target.obtainFigure<ImageFigure>().setAspect(0.5f);
    EXPECT_EQ(target.obtainFigure<ImageFigure>().aspect(), 0.5f);
    EXPECT_EQ(target.figureOutline(), &target.queryFigureInterface<ImageFigure>()->outline());
}

TEST(TargetSet, ReusesATargetOfTheSameIdUnlessItIsHeld) {
    TargetSet targets;
    add(targets, 5, 0.8f).setState(-1);
    EXPECT_EQ(targets.addTarget(6), 1);
    // Target 0 has the id 5 but is held, with state -1 and a confidence of 0.8, so a second target
    // with that id is made.
    EXPECT_EQ(targets.addTarget(5), 2);

    targets[0].setConfidence(0.3f);
    // The prototype is destroyed at the end of this statement, yet a target gets its model from
    // the set further down. The set therefore can't go on using this pointer.
    targets.setMotionModel(MotionModelHolder::createStatic().get());
    EXPECT_EQ(targets[0].motionModel(), nullptr);
    // At 0.3 the target is no longer held and is reused, ahead of the other one with the same id.
    // It gets the motion model now, and keeps its state and confidence because it was still
    // tracked.
    EXPECT_EQ(targets.addTarget(5), 0);
    EXPECT_EQ(targets[0].state(), -1);
    EXPECT_EQ(targets[0].currentConfidence(), 0.3f);
    EXPECT_NE(targets[0].motionModel(), nullptr);

    EXPECT_FALSE(targets.resetTarget(0).isTracked());
    EXPECT_EQ(targets.addTarget(5), 0);
    EXPECT_TRUE(targets[0].isTracked());
    // Reusing a target that was reset clears its state, but its last pose remains.
    EXPECT_EQ(targets[0].state(), 0);
    EXPECT_EQ(targets[0].currentPose(), tiltedPose());
    EXPECT_EQ(targets.find(3), nullptr);
    EXPECT_EQ(targets.find(-1), nullptr);
}

TEST(TargetSet, DropsOnlyWeakTargetsThatWereNeverConfirmed) {
    TargetSet targets;
    // The first is weak in both values and goes. The second stays for its reference of 0.002, and
    // the third because its current confidence just reaches the limit of 0.6.
    for (const auto& [reference, current] : {std::pair(0.0005f, 0.5f), {0.002f, 0.5f}, {0.0f, 0.6f}}) {
        TrackedTarget& target = add(targets, targets.size(), 0);
        target.resetPose(Pose(), reference);
        target.setConfidence(current);
    }

    targets.dropWeakTargets(0.6f);
    EXPECT_FALSE(targets[0].isTracked());
    EXPECT_EQ(targets.trackedCount(), 2);
    EXPECT_EQ(targets.bestConfidence(), 0.6f);

    targets.resetAllExcept(1);
    // Target 2 is no longer tracked, so even a confidence of 1 mustn't make it the best.
    targets[2].setConfidence(1);
    EXPECT_EQ(targets.bestConfidence(), 0.5f);
    targets.clearConfidences();
    EXPECT_EQ(targets.bestConfidence(), 0);
    EXPECT_EQ(targets[1].referenceConfidence(), 0.002f);
}

TEST(TargetSet, TurnsBetweenTwoValidGravitySamplesAndHandsTheLastToItsTargets) {
    TargetSet targets;
    targets.setGravity({1, 0, 0}, true);
    targets.setGravity({0, 0, 0}, false);
    targets.setGravity({0, 0, 1}, true);
    // The sample before this one was invalid, and the first valid one isn't used in its place, so
    // there is nothing to turn from.
    EXPECT_FALSE(targets.hasRotation());
    targets.setGravity({0, 1, 0}, true);
    ASSERT_TRUE(targets.hasRotation());
    // From (0, 0, 1) to (0, 1, 0) is a quarter turn, about the cross product of the two, (-1, 0,
    // 0).
    EXPECT_THAT(targets.rotation().toRotationMatrix(), IsNear(referenceRotation({-1, 0, 0}, std::acos(0.0)), 1e-5));

    add(targets, 1, 1);
    add(targets, 2, 1).untrack();
    targets.commitFrame(0);
    // The direction is stored in the target's own axes, so its rotation takes it back to the last
    // gravity sample. The untracked target keeps the direction it began with.
    EXPECT_THAT(tiltedPose().rotationMatrix() * targets[0].direction(), IsNear({0, 1, 0}, 1e-5));
    EXPECT_EQ(targets[1].direction(), Vector3D(0, 0, 1));
}

TEST(FramePoses, TakeATargetsPlaneToItsPixels) {
    TargetSet targets;
    add(targets, 3, 0.2f);
    add(targets, 4, 0.3f).obtainFigure<ImageFigure>().setAspect(1);
    add(targets, 5, 0).untrack();
    Frame frame;
    frame.setImageSize(640, 480);

    setPoses(frame, targets, 0);
    EXPECT_THAT(frame.poseIds(), ElementsAre(0, 1));
    // A confidence equal to the limit is enough: 0.3 stays and 0.2 goes.
    setPoses(frame, targets, 0.3f);
    ASSERT_THAT(frame.poseIds(), ElementsAre(1));

    const PoseSlot& slot = frame.poseSlots()[0];
    const Vector3D point(0.2f, -0.3f, 1);
    // The homography must agree with projecting by hand: a focal length of 640 pixels and the
    // image centre at (320, 240).
    const Vector2D pixel = tiltedPose().transformPoint(point).toVector2D() * 640 + Vector2D(320, 240);
    const Matrix3x3 rotation = tiltedPose().rotationMatrix();
    EXPECT_THAT((slot.homography * point).toVector2D(), IsNear(pixel, 1e-3));
    // The third column of the rotation, which is the plane's own z axis as the camera sees it.
    EXPECT_EQ(slot.normal, Vector3D(rotation[2], rotation[5], rotation[8]));
    EXPECT_EQ(slot.targetId, 4);
    EXPECT_EQ(frame.poseAt(Point2D::rounded(pixel)), 1);

    // Adds one pose next to those in the frame, whereas setSinglePose() below removes the others
    // first.
    EXPECT_TRUE(updatePose(frame, 7, targets[0]));
    EXPECT_THAT(frame.poseIds(), ElementsAre(1, 7));
    setSinglePose(frame, 9, targets[0]);
    EXPECT_THAT(frame.poseIds(), ElementsAre(9));
}

TEST(FramePoses, KeepTheTenStrongestTargetsAndUntrackTheRest) {
    TargetSet targets;
    for (int id = 0; id < 12; ++id) add(targets, id, 0.4f + 0.05f * id);
    // All 13 targets pass the limit of 0.3. The weakest is added last, so keeping the ten
    // strongest differs from keeping the first or the last ten: targets 0, 1 and 12 must go.
    add(targets, 12, 0.35f);

    Frame frame;
    setPoses(frame, targets, 0.3f);
    EXPECT_THAT(frame.poseIds(), UnorderedElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
    for (int i = 0; i < targets.size(); ++i) EXPECT_EQ(targets[i].isTracked(), frame.findPose(i) != nullptr) << i;
}

}  // namespace
}  // namespace kelm
