/*
 * Drives a whole module frame by frame through a scripted localizer, tracker and patch tracker,
 * and checks which of them it turns to next. A test scripts what the parts will see, runs some
 * frames and compares the returned string, which has one letter per frame for the state that the
 * frame leaves behind: T for tracking, L for localizing, C for awaiting a capture. An L therefore
 * announces a search in the following frame. The outcome is read from the rig's engine targets and
 * from the call counters and feature requests that the parts record.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pose/motion/MotionModelHolder.h"
#include "support/Geometry.h"
#include "support/LatticeNoise.h"
#include "support/LogCapture.h"
#include "support/ModuleRig.h"

namespace kelm {
namespace {

using test::IsNear;
using test::ModuleRig;
using test::plantedPose;
using test::Sighting;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

/// It covers 1 / 12 of the image, and none of the scripted detector's features.
Sighting small(int id, float x = 0, float confidence = 1) {
    // At depth 4 the unit square spans a quarter of the image width both ways: 40 by 40 of 160 by
    // 120 pixels. The offset is in units of the image width, so x = 0.3 moves the centre from
    // pixel 80 to 128.
    return {id, plantedPose({.depth = 4, .offset = {x, 0}}), confidence};
}

void set(ModuleRig& rig, std::string_view name, int value) {
    // A fatal assertion leaves just this helper; the calling test goes on with the old value.
    ASSERT_TRUE(rig.module.setParam(name, value)) << name;
}

/// Has a module recognise the objects, and its localizer miss them from then on.
void startTracking(ModuleRig& rig, const std::vector<Sighting>& sightings) {
    rig.show(sightings);
    ASSERT_EQ(rig.run(), "T");
    // The tracker keeps its own copy of the sightings, so the target stays tracked while a new
    // search finds nothing.
    rig.localizer->sightings.clear();
}

TEST(StateMachine, ReportsABarcodeInExactlyTheFramesThatReadItWhateverUseTrackerSays) {
    const Matrix4x4 a = plantedPose({.depth = 2});
    const Matrix4x4 b = plantedPose({.depth = 3, .roll = 1, .offset = {0.1f, 0}});
    // Two poses, a gap and a return show that no frame inherits anything from the one before: the
    // pose jumps from a to b at once despite the damped motion model.
    const std::optional<Matrix4x4> frames[] = {a, a, std::nullopt, std::nullopt, a, b, b};

    for (const int useTracker : {0, 1}) {
        SCOPED_TRACE(useTracker);
        ModuleRig rig("Barcode");
        rig.module.setTracker(nullptr);
        rig.module.targets().setMotionModel(MotionModelHolder::createDamped(0.8f, 0.7f, 0.5f).get());
        set(rig, "UseTracker", useTracker);
        ImageRegion& codeRegion = rig.localizer->scriptedDetector().searchRegion.emplace();

        for (const std::optional<Matrix4x4>& inView : frames) {
            rig.show(inView ? std::vector<Sighting>{{0, *inView}} : std::vector<Sighting>());
            // Set afresh for each frame, because a frame that reads the code leaves the region
            // invalid and would otherwise spoil the check of the next one.
            codeRegion.setRelativeRect({-0.2f, -0.2f}, {0.2f, 0.2f});
            EXPECT_EQ(rig.run(), "L");
            // The target outlives the gap; it is merely not reported, so its count stays 1 while
            // the reported ids are empty.
            ASSERT_EQ(rig.engineTargets.size(), 1);
            EXPECT_EQ(rig.reportedIds().size(), inView ? 1u : 0u);
            EXPECT_EQ(codeRegion.valid, !inView);
            if (!inView) continue;
            // Asking for a time well after the frame would expose any extrapolation or fading;
            // both pose and confidence must be as they were read.
            EXPECT_THAT(rig.engineTargets[0].poseAt(rig.time + 5000), IsNear(*inView, 1e-6));
            EXPECT_EQ(rig.engineTargets[0].confidenceAt(rig.time + 5000), 1.0f);
        }
        EXPECT_EQ(rig.localizer->localizeCalls, 7);
    }
}

TEST(StateMachine, JudgesARecognitionByItsConfidenceItsTiltAndItsPixels) {
    enum class View { Same, Other };
    const struct {
        const char* name;
        int useTracker;
        float confidence;
        float cosineOfTilt;
        View view;
        float acceptedWith;  // 0 for a rejection
    } cases[] = {
        {"Posters", 1, 0.6f, 1, View::Other, 0.6f}, {"Posters", 1, 0.59f, 1, View::Other, 0},
        {"Posters", 1, 0.45f, 1, View::Same, 0.8f}, {"Posters", 1, 0.3f, 1, View::Same, 0},
        {"Posters", 0, 0.45f, 1, View::Same, 0.8f}, {"Posters", 0, 0.45f, 1, View::Other, 0.45f},
        {"Posters", 0, 0.29f, 1, View::Same, 0},    {"Posters", 1, 1, 0.41f, View::Other, 1},
        {"Posters", 1, 1, 0.39f, View::Other, 0},   {"Barcode", 0, 1, 0.39f, View::Other, 0},
        {"Objects3D", 1, 1, 0.1f, View::Other, 1},
    };
    // With the tracker on, 0.6 is enough by itself, and 0.45 passes only if the stored view
    // resembles the image, which lifts it to 0.8. With the tracker off, 0.45 passes unaided, but a
    // matching view still lifts it. 0.3 with the tracker and 0.29 without are beyond help. A
    // cosine of 0.39 is too steep for posters and barcodes, whereas Objects3D accepts even 0.1.
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        ModuleRig rig(c.name);
        set(rig, "UseTracker", c.useTracker);
        // Lets the new settings take effect first, since a change of set-up can drop the stored
        // views, and the view below has to survive until the recognition.
        rig.run();

        rig.image = test::LatticeNoise(8, 1).image({160, 120});
        const FramePtr view = makeRef<Frame>();
        view->setImage(c.view == View::Same ? rig.image : test::LatticeNoise(8, 2).image({160, 120}));
        rig.localizer->setCurrentFrame(view, 1.0f);
        rig.show({{7, plantedPose({.tilt = std::acos(c.cosineOfTilt)}), c.confidence}});
        rig.run();

        ASSERT_EQ(rig.engineTargets.size(), 1);
        EXPECT_EQ(rig.engineTargets[0].isTracked(), c.acceptedWith > 0);
        EXPECT_EQ(rig.engineTargets[0].referenceConfidence(), c.acceptedWith);
    }
}

TEST(StateMachine, ComparesADoubtfulRecognitionWithAViewOfItsOwnObject) {
    ModuleRig rig("Posters");
    rig.run();
    rig.image = test::LatticeNoise(8, 1).image({160, 120});
    // Two views share a name, so object 1 is the third view and not the second. Taking the object
    // id for a view index would compare the image with a view of "first", which was given no
    // image, and 0.45 would not be enough.
    for (const std::string_view name : {"first", "first", "second"}) {
        const FramePtr view = detectFrame(*rig.localizer->detector(), name == "second" ? rig.image : nullptr, 0, 0);
        view->setName(name);
        ASSERT_GE(rig.localizer->addFrame(view), 0);
    }
    rig.show({{1, plantedPose({}), 0.45f}});
    rig.run();
    EXPECT_THAT(rig.reportedIds(), ElementsAre(1));
}

TEST(StateMachine, HandsARecognisedTargetToTheTrackerAndLeavesOtherModulesTargetsAlone) {
    ModuleRig rig("Posters");
    // The foreign target has the same object id on purpose: the module must tell targets apart by
    // module index and add its own instead of taking this one over.
    rig.engineTargets[rig.engineTargets.addTarget(7)].setModuleIndex(3);
    rig.module.targets().setMotionModel(MotionModelHolder::createStatic().get());
    startTracking(rig, {small(7)});

    ASSERT_EQ(rig.engineTargets.size(), 2);
    TrackedTarget& target = rig.engineTargets[1];
    EXPECT_EQ(target.moduleIndex(), 0);
    EXPECT_NE(target.motionModel(), nullptr);
    // Poses in a frame carry the index within the module's own targets: 0 here, neither the object
    // id 7 nor the engine's index 1.
    EXPECT_THAT(rig.tracker->currentFrame()->poseIds(), ElementsAre(0));

    rig.show({small(7, 0.1f)});
    EXPECT_EQ(rig.run(10), "TTTTTTTTTT");
    EXPECT_THAT(target.referencePose(), IsNear(small(7, 0.1f).pose, 1e-6));
    EXPECT_EQ(rig.tracker->currentFrame()->id(), rig.time);
    // Each also holds for an empty list, so this checks the size of the requests and not that
    // there were some.
    EXPECT_THAT(rig.tracker->scriptedDetector().requests, Each(200));
    EXPECT_EQ(rig.engineTargets.size(), 2);
    EXPECT_EQ(rig.engineTargets[0].referenceConfidence(), 0.0f);

    // A negative state set from outside ends the target, although the tracker still sees it.
    target.setState(-1);
    rig.run();
    EXPECT_FALSE(target.isReported());
}

TEST(StateMachine, LooksForMoreObjectsOnEverySeventhFrameWhileThereIsRoom) {
    ModuleRig rig("Posters");
    set(rig, "maxObjectsNumber", 2);
    startTracking(rig, {small(7)});
    // The recognition was frame 1, so the L's fall on frames 7 and 14. The localizer misses in
    // between, and tracking carries on.
    EXPECT_EQ(rig.run(13), "TTTTTLTTTTTTL");

    rig.localizer->sightings = {small(8, 0.3f)};
    rig.tracker->sightings = {small(7), small(8, 0.3f)};
    // The L of frame 14 lets the first of these frames find object 8. With two of two objects
    // known there is no room, and the searches stop.
    EXPECT_EQ(rig.run(10), "TTTTTTTTTT");
    EXPECT_THAT(rig.reportedIds(), ElementsAre(7, 8));

    // Losing object 8 makes room again, and after ten frames without a search the next one is due
    // at once.
    rig.tracker->sightings = {small(7)};
    EXPECT_EQ(rig.run(), "L");
}

TEST(StateMachine, DoesNotRecogniseInFeaturesThatAllLieOnAKnownTarget) {
    ModuleRig rig("Posters");
    set(rig, "maxObjectsNumber", 2);
    rig.localizer->scriptedDetector().features = {{80, 60}};
    startTracking(rig, {small(7)});
    // The L stands for a search that is then skipped: the one feature, at the image centre, lies
    // on the target that covers pixels 60 to 100 across and 40 to 80 down. The single localizer
    // call is that of the first recognition.
    EXPECT_EQ(rig.run(7), "TTTTTLT");
    EXPECT_EQ(rig.localizer->localizeCalls, 1);
}

TEST(StateMachine, ReplacesItsOnlyTargetByAClearlyLargerOneOnly) {
    // Against the target at depth 4, depth 3.9 gives (4 / 3.9)² = 1.05 times the area, which is
    // too little to displace it; depth 3.7 gives 1.17 times and wins.
    for (const auto& [depth, winner] : {std::pair{3.9f, 7}, std::pair{3.7f, 8}}) {
        ModuleRig rig("Posters");
        startTracking(rig, {small(7)});
        // Switching the tracker off and on after this frame sends the module back to localizing
        // while it still holds its target, so that a rival can be seen at all.
        rig.run();
        set(rig, "UseTracker", 0);
        set(rig, "UseTracker", 1);
        rig.localizer->sightings = {{8, plantedPose({.depth = depth})}};
        EXPECT_EQ(rig.run(), "T");
        EXPECT_THAT(rig.reportedIds(), ElementsAre(winner));
    }
}

TEST(StateMachine, SearchesOnEveryThirdLostFrameAndWhenTheImageComesToRest) {
    ModuleRig rig("Posters");
    ASSERT_EQ(rig.module.capture(rig.image), 0);
    // Nothing is in view, so every third frame leaves an L. The capture has counted as a lost
    // frame too, hence 7 after six runs.
    EXPECT_EQ(rig.run(6), "TLTTLT");
    EXPECT_EQ(rig.module.getParam("LostFramesCount"), 7);

    // By the rhythm above the next letter would be T; a reliable prediction without motion brings
    // the search forward.
    rig.module.onFramePrediction(false, Vector2D());
    EXPECT_EQ(rig.run(), "L");

    ModuleRig barcode("Barcode");
    EXPECT_EQ(barcode.run(4), "LLLL");
}

TEST(StateMachine, SkipsTrackingAFirmTargetThatTheEngineHasMoved) {
    ModuleRig rig("Posters");
    startTracking(rig, {small(7)});
    // The state letter is the same whether the tracker worked or was skipped, so the call counter
    // has to tell.
    const auto isTrackedAfter = [&rig](bool unreliable) {
        const int before = rig.tracker->localizeCalls;
        rig.module.onFramePrediction(unreliable, Vector2D());
        rig.run();
        return rig.tracker->localizeCalls > before;
    };
    EXPECT_TRUE(isTrackedAfter(false)) << "just recognised";
    EXPECT_FALSE(isTrackedAfter(false));
    // The unreliable prediction forces a tracker call, which brings the confidence down to 0.7.
    // From then on a reliable prediction no longer excuses the tracker.
    rig.show({small(7, 0, 0.7f)});
    EXPECT_TRUE(isTrackedAfter(true));
    EXPECT_TRUE(isTrackedAfter(false)) << "no longer firm";
}

TEST(StateMachine, AdaptsTheFeatureBudgetWithinItsBounds) {
    ModuleRig rig("Posters");
    set(rig, "UseTracker", 0);
    test::ScriptedDetector& detector = rig.localizer->scriptedDetector();
    rig.show({small(7, 0, 0.1f)});
    // The budget grows by 30 after a poor frame: 120 + 12 * 30 = 480 is reached at the thirteenth
    // request, and the last two show that it stops there.
    rig.run(15);
    EXPECT_THAT(std::span(detector.requests).first(3), ElementsAre(120, 150, 180));
    EXPECT_EQ(detector.requests.back(), 480);

    detector.features.resize(431);
    // A frame's outcome changes the request of the next one, so the first of these two frames
    // still asks for 480 and the second for 450.
    rig.run(2);
    EXPECT_EQ(detector.requests.back(), 450);
    // Fourteen more steps of 30 lead from 450 to the lower bound of 30; the remaining frames show
    // that it holds.
    rig.run(30);
    EXPECT_EQ(detector.requests.back(), 30);

    set(rig, "UseTracker", 1);
    detector.features.resize(3);
    rig.show({small(7)});
    rig.run();
    // The recognition with the tracker on brings the budget back from 30 to its starting value.
    EXPECT_EQ(rig.module.context().featureBudget, 120);
}

TEST(StateMachine, MovesTheTrackersRegionWithTheImageAndTellsWhetherPatchesCanFollow) {
    ModuleRig rig("Posters");
    set(rig, "UsePatchTracking", 1);
    rig.run();
    ImageRegion& region = rig.tracker->scriptedDetector().searchRegion.emplace();
    region.setRelativeRect({0, 0}, {0.2f, 0.2f});

    EXPECT_TRUE(rig.module.onFramePrediction(true, Vector2D(0.04f, 0)));
    // This shift is about 0.057 long and too much for patches, but the region must follow it all
    // the same: the corner ends at (0.04 + 0.04, 0.04).
    EXPECT_FALSE(rig.module.onFramePrediction(true, Vector2D(0.04f, 0.04f)));
    EXPECT_THAT(region.corners[0], IsNear({0.08, 0.04}, 1e-6));
    // Without a known motion the region cannot be carried along, so it is given up instead of
    // being left in the wrong place.
    EXPECT_TRUE(rig.module.onFramePrediction(true, std::nullopt));
    EXPECT_FALSE(region.valid);
}

TEST(StateMachine, TracksByPatchesAndFallsBackOnFeaturesFromTheReferencePose) {
    ModuleRig rig("Posters");
    set(rig, "UsePatchTracking", 1);
    const Sighting large{7, plantedPose({.depth = 2})};
    startTracking(rig, {large});

    rig.module.onFramePrediction(false, Vector2D());
    // Just above the limit: the patches suffice and the feature tracker is not asked to localize,
    // yet it still receives the frame so that it can take over later.
    rig.patchTracker->confidence = 0.41f;
    rig.run();
    EXPECT_EQ(rig.tracker->localizeCalls, 0);
    EXPECT_EQ(rig.tracker->currentFrame()->id(), rig.time);

    rig.patchTracker->confidence = 0.4f;
    // The patches spoil the pose before they fail. The tracker must start from the reference pose
    // at depth 2 with 0.95, not from this one with 0.1.
    rig.patchTracker->onTrack = [](Frame&, TargetSet& targets) { targets[0].setPose(Pose(), 0.1f); };
    rig.tracker->matcher = [&](Frame& frame) {
        EXPECT_FALSE(rig.tracker->currentFrame()) << "an easy frame has failed";
        EXPECT_THAT(frame.poseSlots().front().pose, IsNear(large.pose, 1e-6));
        EXPECT_EQ(frame.poseSlots().front().confidence, 0.95f);
        return std::vector<MatchRecord>();
    };
    rig.run();
    // Also proves that the checks inside the matcher have run.
    EXPECT_EQ(rig.tracker->localizeCalls, 1);
    EXPECT_EQ(rig.tracker->scriptedDetector().requests.back(), 300);
}

TEST(StateMachine, HidesFromTheTrackerWhatThePatchesHaveFollowed) {
    ModuleRig rig("Posters");
    set(rig, "UsePatchTracking", 1);
    set(rig, "maxObjectsNumber", 2);
    // The first feature lies on object 7, the second on object 8, whose centre is at pixel 80 +
    // 0.3 * 160 = 128, and the third on neither.
    rig.tracker->scriptedDetector().features = {{80, 60}, {128, 60}, {10, 10}};
    startTracking(rig, {small(7), small(8, 0.3f)});

    rig.module.onFramePrediction(true, Vector2D());
    // Target 0 keeps its good patch result while target 1 falls just below the limit, so the
    // tracker is shown pose 1 and the two features that are not on target 0.
    rig.patchTracker->onTrack = [](Frame&, TargetSet& targets) { targets[1].setConfidence(0.39f); };
    rig.tracker->matcher = [](Frame& frame) {
        EXPECT_THAT(frame.poseIds(), ElementsAre(1));
        EXPECT_EQ(frame.featureCount(), 2);
        return std::vector<MatchRecord>(1);
    };
    rig.run();
    ASSERT_EQ(rig.tracker->currentFrame()->featureCount(), 3);
    // The hidden feature comes back behind the others, so feature indices from before the tracking
    // do not hold afterwards.
    EXPECT_EQ(rig.tracker->currentFrame()->features().back().x, 80);
    EXPECT_EQ(rig.tracker->matchCalls, 1);
    EXPECT_THAT(rig.tracker->matches(), IsEmpty());
}

TEST(StateMachine, GivesThePatchTrackerTheBarcodeThatTheDetectorDraws) {
    struct DrawingDetector : test::ScriptedDetector {
        void detect(Frame& frame, int) override {
            // A camera frame brings its own image and is left alone; an empty frame gets the
            // drawing, whose width of 84 identifies it below.
            if (!frame.image()) frame.setImage(test::flatImage(84, 84, 0));
        }
    };
    ModuleRig rig("Barcode");
    rig.localizer->setDetector(std::make_unique<DrawingDetector>());
    set(rig, "UsePatchTracking", 1);
    startTracking(rig, {small(0)});

    ASSERT_EQ(rig.patchTracker->views.size(), 1u);
    EXPECT_EQ(rig.patchTracker->views[0]->image()->width(), 84);
    EXPECT_EQ(rig.engineTargets[0].state(), 1);
}

TEST(StateMachine, TakesTheViewAsThePlaneAtFirstAndAfterTooManyLostFrames) {
    ModuleRig rig("PlanarScene");
    set(rig, "RelocFramesNumber", 3);
    EXPECT_EQ(rig.run(), "T");
    ASSERT_EQ(rig.engineTargets.size(), 1);
    const ImageFigure* figure = rig.engineTargets[0].queryFigureInterface<ImageFigure>();
    ASSERT_NE(figure, nullptr);
    // The plane fills the view at depth 1: 120 / 160 = 0.75, so its corners are at 0.5 across and
    // 0.375 down from the centre.
    EXPECT_EQ(figure->aspect(), 0.75f);
    EXPECT_THAT(figure->outline().points()[0], IsNear({-0.5, -0.375, 1}, 1e-6));
    EXPECT_THAT(figure->outline().points()[2], IsNear({0.5, 0.375, 1}, 1e-6));

    // At the limit of 3 lost frames the module still waits; the frame after it takes the current
    // view as a new plane, which resets the count and empties the tracker, and the counting starts
    // again.
    for (const int lost : {1, 2, 3, 0, 1}) {
        EXPECT_EQ(rig.run(), "T");
        EXPECT_EQ(rig.module.getParam("LostFramesCount"), lost);
        EXPECT_EQ(rig.tracker->hasFrames(), lost != 0);
    }
    EXPECT_EQ(rig.localizer->localizeCalls, 0);
    EXPECT_EQ(rig.engineTargets.size(), 1);
}

TEST(StateMachine, KeepsTheMostFrontalViewOfThePlaneToFindItAgain) {
    ModuleRig rig("PlanarScene");
    rig.localizer->alwaysHasFrames = false;
    set(rig, "UsePlaneLocalization", 1);
    rig.run();

    // A tilt of 1.0 is steeper than the kept 0.8 and changes nothing, while 0.5 replaces it. The
    // frame count stays 1, and the two requests for 1200 features belong to the two views that
    // were stored.
    for (const auto& [tilt, kept] : {std::pair{0.8f, 0.8f}, std::pair{1.0f, 0.8f}, std::pair{0.5f, 0.5f}}) {
        rig.tracker->sightings = {{0, plantedPose({.tilt = tilt})}};
        rig.run();
        ASSERT_EQ(rig.localizer->frameCount(), 1);
        EXPECT_THAT(rig.localizer->currentFrame()->findPose(0)->pose, IsNear(plantedPose({.tilt = kept}), 1e-6));
    }
    EXPECT_THAT(rig.localizer->scriptedDetector().requests, ElementsAre(1200, 1200));

    rig.show({});
    // With a stored view to search for, the third lost frame leads to the localizer.
    EXPECT_EQ(rig.run(3), "TTL");
}

TEST(StateMachine, StartsAfreshWhenTheLocalizerRefusesThePlane) {
    ModuleRig rig("Text");
    rig.localizer->alwaysHasFrames = false;
    // Without features the localizer cannot accept the plane. The setting is then given twice but
    // must be logged once.
    rig.localizer->scriptedDetector().features.clear();
    const test::LogCapture log;
    set(rig, "UsePlaneLocalization", 1);
    set(rig, "UsePlaneLocalization", 1);
    rig.show({small(0)});
    rig.run(2);

    EXPECT_THAT(log.infos(), ElementsAre("Capture plane is involved.", "Adding plane to localizer failed"));
    EXPECT_FALSE(rig.tracker->hasFrames());
    ASSERT_NE(rig.module.context().selection(), nullptr);
    // The refusal costs the tracker its frames but not the plane: a new one is selected and
    // tracked straight away.
    EXPECT_TRUE(rig.module.context().selection()->isTracked());
}

TEST(StateMachine, SharesASceneBetweenItsMapsAndGivesItUpWhenItStaysLost) {
    ModuleRig rig("3DScene");
    set(rig, "RelocFramesNumber", 3);
    rig.localizer->matcher = [](Frame& frame) {
        frame.setObjectHint(0);
        return std::vector<MatchRecord>();
    };
    startTracking(rig, {small(7)});
    EXPECT_EQ(rig.run(), "T");
    // Both parts hold the very same frame, so the hint that the localizer's matcher wrote is
    // visible through the tracker.
    EXPECT_EQ(rig.localizer->currentFrame(), rig.tracker->currentFrame());
    EXPECT_EQ(rig.tracker->currentFrame()->objectHint(), 0);

    rig.show({});
    rig.localizer->matcher = [&rig](Frame&) {
        rig.module.targets().clearConfidences();
        return std::vector<MatchRecord>();
    };
    // For the three frames that the limit allows, the scene stays reported and its frame is kept;
    // the fourth gives up both the frame and the selection.
    EXPECT_EQ(rig.run(3), "LLL");
    EXPECT_THAT(rig.reportedIds(), ElementsAre(7));
    EXPECT_TRUE(rig.localizer->currentFrame());
    rig.run();
    EXPECT_FALSE(rig.localizer->currentFrame());
    EXPECT_EQ(rig.module.context().selection(), nullptr);
    EXPECT_THAT(rig.tracker->scriptedDetector().requests, Each(400));
    // Features come from the tracker's detector alone, at 400 a frame; the localizer works on the
    // shared frame.
    EXPECT_THAT(rig.localizer->scriptedDetector().requests, IsEmpty());
}

TEST(StateMachine, LeavesAPalmToItsLocalizer) {
    ModuleRig rig("Palm");
    rig.run();
    TrackedTarget& palm = rig.engineTargets[rig.engineTargets.addTarget(0)];
    palm.setModuleIndex(0);
    palm.resetPose(Pose(), 1);

    EXPECT_EQ(rig.run(), "L");
    EXPECT_EQ(palm.referenceConfidence(), 0.9f) << "tracked without matches, and committed";
    // One matching call for each of the two runs and no localizing: a palm's localizer does its
    // work while matching, with a request for no features at all.
    EXPECT_EQ(rig.localizer->matchCalls, 2);
    EXPECT_EQ(rig.localizer->localizeCalls, 0);
    EXPECT_THAT(rig.localizer->scriptedDetector().requests, Each(0));
}

TEST(Capture, StoresANewViewInEveryPartUnderOneId) {
    ModuleRig rig("Posters");
    set(rig, "UsePatchTracking", 1);
    EXPECT_EQ(rig.module.capture(rig.image), 0);
    EXPECT_EQ(rig.module.capture(rig.image), 1);
    // Each capture first looks for known objects with 120 features, then detects the view to be
    // stored with 1200. The same image may be captured twice, because the scripted sightings and
    // not the pixels decide what is known.
    EXPECT_THAT(rig.localizer->scriptedDetector().requests, ElementsAre(120, 1200, 120, 1200));
    EXPECT_EQ(rig.tracker->frameById(1)->dominantPoseId(), 1);
    EXPECT_EQ(rig.patchTracker->views.size(), 2u);

    // The parts now disagree on the next id: the localizer holds two views and the patch tracker
    // none, so a view could not have one id in both.
    rig.patchTracker->views.clear();
    EXPECT_EQ(rig.module.capture(rig.image), SubProcessor::kCaptureFailed);

    ModuleRig markers("Markers");
    EXPECT_EQ(markers.module.capture(markers.image), 0);
    EXPECT_EQ(markers.tracker->frameCount(), 0);
}

TEST(Capture, RefusesKnownAndFeaturelessViews) {
    ModuleRig rig("Posters");
    rig.show({small(7, 0, 0.51f)});
    EXPECT_EQ(rig.module.capture(rig.image), SubProcessor::kViewAlreadyKnown);
    rig.show({});
    rig.run();
    EXPECT_TRUE(rig.engineTargets.empty()) << "what a capture outside a frame recognises is not published";

    startTracking(rig, {small(7)});
    EXPECT_EQ(rig.module.capture(rig.image), SubProcessor::kViewAlreadyKnown);

    // The target has to go first, or the answer would again be that the view is known.
    rig.module.reset();
    rig.localizer->scriptedDetector().features.clear();
    EXPECT_EQ(rig.module.capture(rig.image), SubProcessor::kCaptureFailed);
    EXPECT_EQ(rig.module.capture(nullptr), SubProcessor::kCaptureFailed);
    // A refused capture must not leave a view behind in one of the parts.
    EXPECT_EQ(rig.localizer->frameCount(), 0);
    EXPECT_EQ(ModuleRig("Barcode").module.capture(rig.image), SubProcessor::kCaptureFailed);
}

TEST(Capture, OnRequestLeadsToLocalisingOnceThereIsAView) {
    ModuleRig rig("Posters");
    rig.localizer->alwaysHasFrames = false;
    EXPECT_EQ(rig.run(), "I");

    // The higher minimum makes the localizer refuse the view, so the module keeps waiting in C;
    // with a minimum of 1 the view is stored and the module goes on to L.
    rig.localizer->setMinInliers(2);
    rig.module.requestCapture();
    EXPECT_EQ(rig.run(2), "CC");

    rig.localizer->setMinInliers(1);
    rig.module.requestCapture();
    EXPECT_EQ(rig.run(), "L");
    EXPECT_EQ(rig.module.getParam("LostFramesCount"), 2);
}

TEST(StateMachine, SurvivesEveryKindWithAnyPartMissing) {
    // The values are bits, so counting up to 32 visits every combination of the five.
    enum Variation { NoLocalizer = 1, NoTracker = 2, BlindLocalizer = 4, BlindTracker = 8, NoUse = 16, Count = 32 };
    for (const char* name : {"Posters", "PlanarScene", "MovingTarget", "Barcode", "Markers", "Palm", "Buildings",
                             "3DScene", "Objects3D", "Rectangle"}) {
        for (int variation = 0; variation < Count; ++variation) {
            SCOPED_TRACE(testing::Message() << name << ' ' << variation);
            ModuleRig rig(name);
            if (variation & NoLocalizer) rig.module.setLocalizer(nullptr);
            if (variation & NoTracker) rig.module.setTracker(nullptr);
            if (variation & BlindLocalizer) rig.localizer->setDetector(nullptr);
            if (variation & BlindTracker) rig.tracker->setDetector(nullptr);
            set(rig, "UsePatchTracking", 1);
            set(rig, "UsePlaneLocalization", 1);
            // The question also switches on the drawing of segment lists, so the frames below
            // exercise that code with missing parts too.
            EXPECT_EQ(rig.module.getParam("DetectedSize"), 0);
            rig.run();
            set(rig, "UseTracker", !(variation & NoUse));

            for (int frame = 0; frame < 10; ++frame) {
                // Four frames with the object and six without lead through recognition, tracking
                // and loss; the capture request arrives while the object is lost.
                rig.show(frame < 4 ? std::vector{small(0)} : std::vector<Sighting>());
                if (frame == 8) rig.module.requestCapture();
                rig.module.onFramePrediction(frame % 2, Vector2D());
                rig.run();
            }
            if (variation & (NoLocalizer | NoTracker | BlindLocalizer)) {
                EXPECT_EQ(rig.module.capture(rig.image), SubProcessor::kCaptureFailed);
            }
            for (const TargetPtr& target : rig.engineTargets) EXPECT_EQ(target->moduleIndex(), 0);
        }
    }
}

}  // namespace
}  // namespace kelm
