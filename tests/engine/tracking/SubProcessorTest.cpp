/*
 * Checks what a caller can set and ask of a module: named parameters, layered settings, databases,
 * the focus region and the drawn segment lists. Values pass through by name, and the module's own
 * name selects a kind that can overrule them. Tests that change parts or settings run a frame or
 * attempt a capture before they look at the outcome. Segment lists have an order of their own: the
 * first question merely switches them on, and a later frame fills them.
 */
#include "engine/tracking/SubProcessor.h"

#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/maps/FrameDB.h"
#include "engine/tracking/SearchRegion.h"
#include "support/Geometry.h"
#include "support/ModuleRig.h"

namespace kelm {
namespace {

using test::IsNear;
using test::ModuleRig;
using test::plantedPose;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;

TEST(SubProcessor, SetsAndReadsIntegersByTheirExactNames) {
    // Marks a name that cannot be read as an integer, whether it is unknown, holds text or, like
    // UseTracker, can be set but not read.
    constexpr std::nullopt_t kUnanswered = std::nullopt;
    const struct {
        const char* name;
        int value;
        bool accepted;
        std::optional<int> readBack;
    } cases[] = {
        {"maxObjectsNumber", 0, false, 1},
        {"maxObjectsNumber", 11, false, 1},
        {"maxObjectsNumber", 10, true, 10},
        {"RelocFramesNumber", 2, false, 60},
        {"RelocFramesNumber", 100000, false, 60},
        {"RelocFramesNumber", 3, true, 3},
        {"RelocFramesNumber", 99999, true, 99999},
        {"UseGravitySensor", 1, true, 0},
        {"UsePatchTracking", 1, true, 0},
        {"UsePlaneLocalization", -4, true, 1},
        {"UseTracker", 1, true, kUnanswered},
        {"queryTopSize", 12, true, 12},
        {"queryTimeOut", -5, true, -5},
        {"LostFramesCount", 0, false, 5},
        {"RecognizedByContours", 1, false, 0},
        {"TrackedSize", 1, false, 0},
        {"LocalizerName", 1, false, kUnanswered},
        {"PolygonsCount", 1, false, kUnanswered},
        {"maxObjects", 2, false, kUnanswered},
        {"usetracker", 1, false, kUnanswered},
        {"", 1, false, kUnanswered},
    };
    // A new module per case makes a refused value read back as the default, such as 1 for
    // maxObjectsNumber after 11. Accepted does not mean in effect: patch tracking reads 0 in this
    // bare module. Switches become 0 or 1, so -4 reads as 1, while queryTimeOut keeps its -5.
    for (const auto& [name, value, accepted, readBack] : cases) {
        SCOPED_TRACE(testing::Message() << name << " = " << value);
        SubProcessor module;
        EXPECT_EQ(module.setParam(name, value), accepted);
        EXPECT_EQ(module.getParam(name), readBack);
    }
}

TEST(SubProcessor, LaysItsOwnSettingsOverTheSharedOnes) {
    SubProcessor module;
    EXPECT_FALSE(module.getArrayParam("LocalizerName"));
    EXPECT_FALSE(module.getParam("queryTopSize"));

    Settings shared;
    ASSERT_TRUE(shared.read("maxObjectsNumber = 9\n[Localizer]\nname = Shared\nextra = 4\n"));
    module.setFrameDBs(nullptr, nullptr, &shared);
    // The module must have its own copy by now; reading through to the caller's object would find
    // nothing.
    shared.clear();
    EXPECT_EQ(module.getArrayParam("LocalizerName").text(), "Shared");

    EXPECT_FALSE(module.setParam("LocalizerName", ParamValue(1.0f)));
    EXPECT_TRUE(module.setParam("LocalizerName", "Own"));
    EXPECT_TRUE(module.setParam("maxObjectsNumber", 3));
    EXPECT_EQ(module.getArrayParam("LocalizerName").text(), "Own");

    SettingsStack stack;
    module.copySettings(stack);
    EXPECT_EQ(stack.getValue("Localizer", "name"), "Own");
    // The layers are merged key by key: the module's own name hides the shared one, but the shared
    // "extra" beside it still shows through.
    EXPECT_EQ(stack.intOr("Localizer", "extra", 0), 4);
    // A key from outside any section also answers within one, and the module's 3 lies over the
    // shared 9.
    EXPECT_EQ(stack.intOr("Localizer", "maxObjectsNumber", 0), 3);
}

TEST(SubProcessor, ReconfiguresByTheKindThatItsNameSelects) {
    const struct {
        const char* name;
        char state;
        int maxObjects;
        bool tracksRegion;
        bool patches;
    } cases[] = {
        {"barcode", 'L', 3, true, true},       {"Barcode", 'L', 1, false, true},
        {"Markers", 'L', 10, false, false},    {"Rectangle", 'L', 1, true, false},
        {"Palm", 'L', 3, true, true},          {"Objects3D", 'L', 3, true, true},
        {"Buildings", 'L', 3, true, false},    {"PlanarObjsLTE", 'L', 3, true, false},
        {"3DScene", 'L', 3, true, false},      {"ReconstructionProcessor3DScene", 'L', 3, true, false},
        {"PlanarScene", ' ', 3, true, false},  {"ReconstructionProcessorPlanarScene", ' ', 3, true, false},
        {"Text", ' ', 3, true, false},         {"AltitudeMapProvider", ' ', 3, true, false},
        {"MovingTarget", 'C', 3, true, false},
    };
    // Names count to the letter: "barcode" is an ordinary kind that keeps the 3 objects asked for,
    // while "Barcode" cuts them to 1 and "Markers" raises them to 10.
    for (const auto& [name, state, maxObjects, tracksRegion, patches] : cases) {
        SCOPED_TRACE(name);
        ModuleRig rig(name);
        const ImageRegion& region = rig.localizer->scriptedDetector().searchRegion.emplace();
        ASSERT_TRUE(rig.module.setParam("maxObjectsNumber", 3) && rig.module.setParam("UsePatchTracking", 1));

        // A capture without an image has to fail, but it makes the module take up its kind without
        // processing a frame.
        EXPECT_EQ(rig.module.capture(nullptr), SubProcessor::kCaptureFailed);
        EXPECT_EQ(static_cast<char>(rig.module.state()), state);
        EXPECT_EQ(rig.module.getParam("maxObjectsNumber"), maxObjects);
        EXPECT_EQ(hasTracking(region), tracksRegion);
        EXPECT_EQ(rig.module.getParam("UsePatchTracking"), patches ? 1 : 0);
    }
}

TEST(SubProcessor, DropsTargetsAndViewsOnlyWhenSomethingHasChanged) {
    ModuleRig rig("Posters");
    ASSERT_EQ(rig.module.capture(rig.image), 0);
    rig.show({{0, plantedPose({.depth = 3})}});
    rig.run();
    // Nothing can be recognised again from here on, so a target that is still reported has really
    // been kept.
    rig.localizer->sightings.clear();

    // The same localizer and a switch that was already 0 change nothing. Taking away the patch
    // tracker below does, even though patch tracking is off, and that costs both the target and
    // the view.
    rig.module.setLocalizer(rig.localizer);
    ASSERT_TRUE(rig.module.setParam("UsePatchTracking", 0));
    rig.run();
    EXPECT_THAT(rig.reportedIds(), ElementsAre(0));
    EXPECT_EQ(rig.localizer->frameCount(), 1);

    rig.module.setPatchTracker(nullptr);
    rig.run();
    EXPECT_THAT(rig.reportedIds(), IsEmpty());
    EXPECT_EQ(rig.localizer->frameCount(), 0);
}

TEST(SubProcessor, ErasesEveryViewOfAnObjectAndNoOther) {
    const Ref<IFrameDB> databases[] = {makeRef<FrameDB>(), makeRef<FrameDB>()};
    for (const Ref<IFrameDB>& database : databases) {
        // Views with equal names are one object, so each database holds two views of object 0 and
        // one of object 1.
        for (const char* name : {"first", "first", "second"}) {
            const FramePtr view = makeRef<Frame>();
            view->setName(name);
            database->insert(view);
        }
    }
    ModuleRig rig("Posters");
    rig.module.setFrameDBs(databases[0], databases[1], nullptr);
    ASSERT_TRUE(rig.module.setParam("UsePatchTracking", 1));
    rig.show({{1, plantedPose({.depth = 3})}});
    rig.run();
    EXPECT_EQ(rig.patchTracker->database, databases[1]);

    EXPECT_TRUE(rig.module.eraseFrames(1));
    // The target goes together with its views, without waiting for another frame.
    EXPECT_THAT(rig.reportedIds(), IsEmpty());
    for (const Ref<IFrameDB>& database : databases) {
        EXPECT_EQ(database->countOfType(0), 2);
        EXPECT_EQ(database->countOfType(1), 0);
    }
    // Nothing of object 1 is left, and the answer says so.
    EXPECT_FALSE(rig.module.eraseFrames(1));
}

TEST(SubProcessor, KeepsTheFocusRegionInPixelsWhateverTheFocalFactor) {
    ModuleRig rig("Barcode");
    test::ScriptedDetector& detector = rig.localizer->scriptedDetector();
    const ViewRegion region = {-0.25f, -0.125f, 0.25f, 0.25f};
    EXPECT_FALSE(rig.module.setFocusRegion(region)) << "the detector has none";

    const ImageRegion& focus = detector.focusRegion.emplace();
    rig.module.setCamera(Camera(0, 0, 1));
    EXPECT_FALSE(rig.module.setFocusRegion(region)) << "no size yet";

    rig.module.setCamera(Camera(160, 120, 2));
    detector.searchRegion.emplace().setRelativeRect({0, 0}, {0.1f, 0.2f});
    // Relative coordinates are multiplied by the focal factor of 2 to give view coordinates: 0.1
    // becomes 0.2, and 0.2 becomes 0.4.
    EXPECT_THAT(rig.module.suggestedRegion(), Optional(ViewRegion{0, 0, 0.2f, 0.4f}));
    EXPECT_TRUE(rig.module.setFocusRegion(region));
    // View coordinates count from the image centre in image widths, so the factor drops out: 80 -
    // 0.25 * 160 = 40 and 60 + 0.25 * 160 = 100.
    EXPECT_EQ(focus.rect, Rect(40, 40, 120, 100));
    EXPECT_THAT(rig.module.focusRegion().value(), IsNear(region, 1e-6));
    EXPECT_FALSE(rig.module.suggestedRegion());

    // A coordinate that is not finite is refused as a whole and leaves the previous rectangle in
    // place.
    EXPECT_FALSE(rig.module.setFocusRegion({0, 0, std::nanf(""), 1}));
    EXPECT_FALSE(rig.module.setFocusRegion({0, -std::numeric_limits<float>::infinity(), 1, 1}));
    EXPECT_EQ(focus.rect, Rect(40, 40, 120, 100));
    EXPECT_TRUE(rig.module.setFocusRegion({-1e9f, -1e9f, 1e9f, 1e9f}));
    // Large finite values are cut to the range of 16 bits instead of overflowing.
    EXPECT_EQ(focus.rect, Rect(-32768, -32768, 32767, 32767));

    // An inverted region is accepted and leaves no focus, which gives callers a way to end it.
    EXPECT_TRUE(rig.module.setFocusRegion({0.2f, 0, 0.1f, 0.1f}));
    EXPECT_FALSE(rig.module.focusRegion());
}

TEST(SubProcessor, SuggestsTheBoxAroundATrackedBarcode) {
    ModuleRig rig("Barcode");
    rig.localizer->scriptedDetector().focusRegion.emplace();
    rig.show({{0, plantedPose({.depth = 4, .offset = {0.2f, -0.1f}})}});
    ASSERT_EQ(rig.run(), "T");
    // At depth 4 the side is 1 / 4, so the box reaches 0.125 to either side of the centre at (0.2,
    // -0.1).
    EXPECT_THAT(rig.module.suggestedRegion().value(), IsNear({0.075, -0.225, 0.325, 0.025}, 1e-6));
    // The detector has a focus region, but it cannot be set while the barcode is tracked.
    EXPECT_FALSE(rig.module.setFocusRegion({0, 0, 0.1f, 0.1f}));
}

/// Notes the box that the first target fills.
struct TargetRecorder : test::MatchListMap {
    // Left, top, right and bottom in relative coordinates; empty until the tracker has been shown
    // a target.
    std::vector<float> seen;

    using MatchListMap::setCurrentFrame;
    void setCurrentFrame(const FramePtr&, const TargetSet& targets) override {
        const float aspect = targets[0].queryFigureInterface<ImageFigure>()->aspect();
        // The plane is 1 wide and as high as its aspect, centred on the origin, so these two
        // opposite corners determine the box.
        const Vector2D first = (targets[0].planeHomography() * Vector3D(-0.5f, -aspect / 2, 1)).toVector2D();
        const Vector2D last = (targets[0].planeHomography() * Vector3D(0.5f, aspect / 2, 1)).toVector2D();
        seen = {first.x, first.y, last.x, last.y};
    }
};

TEST(SubProcessor, ShowsTheTrackerTheTargetThatTheCallerPointsOut) {
    const struct {
        ViewRegion given;
        std::optional<ViewRegion> seen;
    } cases[] = {
        {{0, -0.2f, 0.4f, 0.4f}, ViewRegion{0, -0.1f, 0.2f, 0.2f}},
        {{-1, 0, 1, 0.1f}, ViewRegion{-0.5f, -0.025f, 0.5f, 0.075f}},
        {{0, -1, 0.1f, 1}, ViewRegion{-0.025f, -0.5f, 0.075f, 0.5f}},
        {{0.2f, 0, 0.2f, 0.4f}, std::nullopt},
        {{0, 0, 0.4f, std::nanf("")}, std::nullopt},
    };
    // Given boxes are divided by the focal factor of 2, so 0.4 is seen as 0.2. A thin box grows
    // about its centre until its short side is a tenth of the long one: 0 to 0.05 high at a width
    // of 1 becomes -0.025 to 0.075. A box without width or with a NaN is refused, and the module
    // goes on waiting.
    for (const auto& [given, seen] : cases) {
        ModuleRig rig("MovingTarget");
        const auto tracker = makeRef<TargetRecorder>();
        rig.module.setTracker(tracker);
        rig.module.setCamera(Camera(160, 120, 2));

        EXPECT_EQ(rig.module.setParam("TargetPosition", given), seen.has_value());
        EXPECT_EQ(rig.module.state(), seen ? ModuleState::Tracking : ModuleState::AwaitingCapture);
        // The tracker has been shown a target, but it does not enter the module's own set by this
        // call.
        EXPECT_TRUE(rig.module.targets().empty());
        if (seen) {
            EXPECT_THAT(tracker->seen, IsNear(*seen, 1e-6));
        }
    }
    EXPECT_FALSE(ModuleRig("PlanarScene").module.setParam("TargetPosition", cases[0].given));
    // Three numbers do not make a box, even for the kind that takes one.
    EXPECT_FALSE(ModuleRig("MovingTarget").module.setParam("TargetPosition", {0.0f, 0.0f, 1.0f}));
}

TEST(SegmentLists, DrawCrossesAndArrowsOnceTheyHaveBeenAskedFor) {
    ModuleRig rig("Markers");
    FeaturePoint line(120, 60);
    line.kind = FeatureKind::LineSegment;
    line.scaleCode = 32;
    line.orientation = 15708;
    rig.localizer->scriptedDetector().features = {{80, 100, 0, 1}, line};
    ASSERT_TRUE(rig.module.setParam("UseTracker", 0));
    rig.run();
    // This first question comes back empty although a frame has been processed; it makes the next
    // frame draw.
    EXPECT_EQ(rig.module.getArrayParam("Detected"), ParamValue(std::vector<float>()));

    rig.run();
    EXPECT_EQ(rig.module.getParam("DetectedSize"), 3);
    // A segment is two points of x, y and 1. The line centred on pixel (120, 60), thus (0.25, 0),
    // gives a shaft from -0.1 to 0.1 and two head strokes that run back 0.005 sideways and 0.00866
    // along it, each 0.01 long.
    EXPECT_THAT(rig.module.getArrayParam("Detected").floats(), IsNear({0.25, -0.1, 1, 0.25, 0.1, 1,      //
                                                                       0.25, 0.1, 1, 0.255, 0.09134, 1,  //
                                                                       0.25, 0.1, 1, 0.245, 0.09134, 1},
                                                                      1e-5));
    // Pixel (80, 100) is (0, 40 / 160) = (0, 0.25); its cross is two diagonals that reach 0.005
    // from there in x and y.
    EXPECT_THAT(rig.module.getArrayParam("Tracked").floats(),
                IsNear({-0.005, 0.245, 1, 0.005, 0.255, 1, 0.005, 0.245, 1, -0.005, 0.255, 1}, 1e-6));
}

TEST(SegmentLists, DrawMatchesWithAFrameThatTheTrackerHasLetGo) {
    ModuleRig rig("Posters");
    ASSERT_TRUE(rig.module.setParam("UsePatchTracking", 1));
    rig.show({{0, plantedPose({.depth = 4})}});
    rig.run();
    // Switches the lists on for the frames that follow.
    EXPECT_EQ(rig.module.getParam("TrackedSize"), 0);

    rig.tracker->matcher = [&rig](Frame&) {
        // A plain pointer to the frame that the tracker replaces during this run; the lists are
        // drawn from it, so it has to live until they are done.
        const Frame* previous = rig.tracker->currentFrame().get();
        return std::vector<MatchRecord>{{previous, 2, 2, 0, {}}, {previous, -3, 1, 0, {}}, {previous, 3, 3, 0, {}}};
    };
    rig.run();
    const ParamValue tracked = rig.module.getArrayParam("Tracked");
    ASSERT_EQ(tracked.floats().size(), 3u * 6);
    // The first match joins pixels (20, 10) and (10, 20): (20 - 80) / 160 = -0.375 and (10 - 60) /
    // 160 = -0.3125.
    EXPECT_THAT(tracked.floats().first(6), IsNear({-0.375, -0.3125, 1, -0.4375, -0.25, 1}, 1e-6));
    EXPECT_EQ(rig.module.getParam("DetectedSize"), 4);
    EXPECT_EQ(rig.tracker->currentFrame()->features()[2].objectId, kNoPose);

    rig.module.onFramePrediction(true, Vector2D());
    rig.patchTracker->confidence = 1;
    // Three features are left, so an old match with feature 3 would reach past the end if it were
    // drawn again.
    rig.patchTracker->onTrack = [](Frame& frame, TargetSet&) { frame.features().resize(3); };
    rig.run();
    EXPECT_EQ(rig.module.getParam("TrackedSize"), 0) << "the matches were those of the frame before";
}

TEST(SegmentLists, AreWholeForAReaderOnAnotherThread) {
    ModuleRig rig("Barcode");
    // The question and the frame after it must precede the thread, or its first reads could meet a
    // list that is still empty.
    ASSERT_EQ(rig.module.getParam("DetectedSize"), 0);
    rig.run();

    std::thread reader([&rig] {
        for (int i = 0; i < 300; ++i) {
            // Each frame draws the same six segments of six numbers, so any other size would mean
            // that the reader saw a list while it was being filled.
            EXPECT_EQ(rig.module.getParam("DetectedSize"), 6);
            EXPECT_EQ(rig.module.getArrayParam("Detected").floats().size(), 6u * 6);
        }
    });
    rig.run(300);
    reader.join();
}

}  // namespace
}  // namespace kelm
