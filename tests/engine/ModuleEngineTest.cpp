/*
 * Feeds synthetic frames through a ModuleEngine and checks how targets move between them. Rig
 * connects an engine to a scripted module and a scripted motion predictor. A test sets the shift
 * the predictor will report, copies an image into the engine's frame buffer and processes it, then
 * reads back target poses, confidences and the predictor's call log. Image positions and shifts
 * are in units of the frame width on both axes, measured from the image centre, so 8 pixels of 320
 * are 0.025. The later tests cover the image pool, patches that move on their own, and the pixel
 * comparison behind a Patch.
 */
#include "engine/ModuleEngine.h"

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Patch.h"
#include "engine/figures/ImageFigure.h"
#include "pose/prediction/PhaseCorrelator.h"
#include "support/Geometry.h"
#include "support/LatticeNoise.h"
#include "support/ScriptedModule.h"

namespace kelm {
namespace {

using test::IsNear;
using test::ScriptedModule;
using testing::ElementsAre;
using testing::Optional;

constexpr Size kFrame(320, 240);

/// Measures what it is told to. A zero shift is no motion, and none a failure.
class ScriptedPredictor : public MotionPredictor {
public:
    // Unset makes the estimate fail, which is also the default for regions: a test that never sets
    // regionShift sees each region estimate refused.
    std::optional<Vector2D> viewShift;
    std::optional<Vector2D> regionShift;
    bool acceptsSizes = true;
    std::function<void()> onPredict;

    // Refused sizes are logged too, since the entry is made before the answer is given.
    std::vector<Size> sizes;
    std::vector<Rect> regions;
    /// The first pixel of the reference image of each estimate.
    std::vector<int> references;

    [[nodiscard]] std::string name() const override { return "Scripted"; }

    bool setFrameSize(Size size) override {
        sizes.push_back(size);
        return acceptsSizes;
    }

    bool predict(const ImagePtr& previous, const ImagePtr&) override {
        // Runs inside processFrame, before the engine has the estimate, so a test can slip in data
        // that arrives in the middle of a frame.
        if (onPredict) onPredict();
        // Flat frames of different greys can be told apart by this one pixel, so the log shows
        // which frame served as the reference.
        references.push_back(previous->pixelAt(0, 0));
        return measure(viewShift);
    }

    bool predictRegion(const ImagePtr&, const ImagePtr&, Rect& region) override {
        regions.push_back(region);
        return measure(regionShift);
    }

    // Borrows the real conversion from image motion to pose, so that scripted shifts move targets
    // as measured ones would.
    [[nodiscard]] Pose applyMotion(const Pose& imageMotion, const Pose& pose) const override {
        return PhaseCorrelator().applyMotion(imageMotion, pose);
    }

private:
    bool measure(const std::optional<Vector2D>& shift) {
        // A failed estimate leaves the absurd shift (9, 9) behind, so an engine that used it
        // despite the false result would throw targets far off and fail the pose checks.
        setShift(shift.value_or(Vector2D(9, 9)));
        // An empty optional compares unequal to any value, so a failure also claims motion; the
        // return value alone tells it from a success.
        hasMotion_ = shift != Vector2D();
        return shift.has_value();
    }
};

/// Shows the middle of an object's face at `centre`.
Pose frontal(float depth, Vector2D centre = {}) {
    // The face lies at z = 1 in the object's own frame, so a translation of depth - 1 puts it at
    // `depth`, and scaling `centre` by the depth cancels the perspective division. frontal(3) thus
    // has the translation (0, 0, 2).
    return {Quaternion::identity(), {centre * depth, depth - 1}};
}

// Projects the middle of the face, the point (0, 0, 1), back into the image, which undoes
// `frontal`: centreOf gives the `centre` that went in, whatever the depth.
Vector2D centreOf(const TrackedTarget& target) {
    return target.currentPose().transformPoint({0, 0, 1}).toVector2D();
}

// Lies in the face's plane z = 1, centred on the axis. A negative height swaps top and bottom and
// so reverses the winding.
ContourSurface rectangle(float width, float height) {
    const float x = width / 2;
    const float y = height / 2;
    return {{-x, -y, 1}, {x, -y, 1}, {x, y, 1}, {-x, y, 1}};
}

/// A textured view that has moved by `shift`, in which a textured `patch` has moved by `patchShift`.
ImagePtr scene(Point2D shift = {}, Rect patch = {}, Point2D patchShift = {}) {
    const test::LatticeNoise background(4, 1);
    const test::LatticeNoise foreground(4, 2);
    return test::greyImage(kFrame.width, kFrame.height, [&](int x, int y) {
        // Looks up where this pixel was before the patch moved, so that the patch's outline and
        // its texture travel together.
        const Point2D onPatch = Point2D(x, y) - patchShift;
        return patch.contains(onPatch) ? foreground(onPatch.x, onPatch.y) : background(x - shift.x, y - shift.y);
    });
}

// The engine owns the module and the predictor; the references here are borrowed. Once a test
// installs another predictor, `predictor` must not be used, and neither must `run`, which writes
// to it.
class Rig {
public:
    // Must stay the first member: the initialisers of the next two call into it. The module
    // created there gets index 0.
    ModuleEngine engine;
    ScriptedModule& module = addModule(true);
    ScriptedPredictor& predictor = addPredictor();

    // The predictor is already installed at this point, so its log of sizes starts with kFrame.
    Rig() { EXPECT_TRUE(engine.setFrameSize(kFrame.width, kFrame.height)); }

    ScriptedModule& addModule(bool active) {
        const int index = engine.addModule(std::make_unique<ScriptedModule>(), active);
        return static_cast<ScriptedModule&>(*engine.moduleAt(index));
    }

    TrackedTarget& addTarget(const Pose& pose, float confidence = 1) {
        return module.publish(engine.targets(), 0, pose, confidence);
    }

    TrackedTarget& addPatch(const ContourSurface& outline, const Pose& pose, float confidence = 1) {
        module.tracksPatches = true;
        TrackedTarget& target = addTarget(pose, confidence);
        target.obtainFigure<ImageFigure>().setOutline(outline);
        return target;
    }

    void run(const ImagePtr& image, std::optional<Vector2D> viewShift = std::nullopt) {
        predictor.viewShift = viewShift;
        // Asked for anew for each frame, as the engine may hand out a different image each time.
        const std::span<uint8_t> buffer = engine.frameBuffer();
        ASSERT_EQ(buffer.size(), image->bytes().size());
        std::copy_n(image->data(), buffer.size(), buffer.begin());
        EXPECT_THAT(engine.processFrame(), Optional(testing::Ge(0)));
    }

    /// A frame of one grey, which is as blurred as can be.
    void run(int grey, std::optional<Vector2D> viewShift = std::nullopt) {
        run(test::flatImage(kFrame.width, kFrame.height, grey), viewShift);
    }

private:
    ScriptedPredictor& addPredictor() {
        auto owned = std::make_unique<ScriptedPredictor>();
        ScriptedPredictor& added = *owned;
        engine.setMotionPredictor(std::move(owned));
        return added;
    }
};

TEST(ModuleEngine, TakesFrameSizesWithinItsLimitsThatThePredictorAccepts) {
    Rig rig;
    // Each pair breaks a limit by one: 2560 x 1920 is the largest size and 7 the smallest side.
    // The last would turn into -1 x -1 if it were cast to int before being checked.
    for (const auto& [width, height] : {std::pair(2561u, 100u), {100u, 1921u}, {6u, 100u}, {100u, 6u}, {~0u, ~0u}}) {
        EXPECT_FALSE(rig.engine.setFrameSize(width, height)) << width << " x " << height;
    }
    EXPECT_TRUE(rig.engine.setFrameSize(2560, 1920));
    EXPECT_TRUE(rig.engine.setFrameSize(7, 7));
    EXPECT_TRUE(rig.engine.setFrameSize(7, 7));
    // The sizes out of range never reached the predictor, and setting 7 x 7 a second time did not
    // bother it again.
    EXPECT_THAT(rig.predictor.sizes, ElementsAre(kFrame, Size(2560, 1920), Size(7, 7)));

    rig.predictor.acceptsSizes = false;
    EXPECT_FALSE(rig.engine.setFrameSize(8, 8));
    // A refusal by the predictor leaves the former size in force throughout: 7 x 7 = 49 bytes, and
    // a camera 7 wide.
    EXPECT_EQ(rig.engine.frameBuffer().size(), 49u);
    EXPECT_EQ(rig.module.context().camera.width(), 7);
}

TEST(ModuleEngine, StartsAfreshAtAnotherFrameSize) {
    Rig rig;
    rig.run(1);
    ASSERT_TRUE(rig.engine.setFrameSize(64, 48));
    // No buffer has been requested since the size changed, so there is no frame to process.
    EXPECT_EQ(rig.engine.processFrame(), std::nullopt);

    rig.run(test::flatImage(64, 48, 2));
    rig.run(test::flatImage(64, 48, 3));
    // Frame 1 is gone with its size: frame 2 becomes the reference without an estimate, and frame
    // 3 is the first to be measured.
    EXPECT_THAT(rig.predictor.references, ElementsAre(2));
}

TEST(ModuleEngine, RunsOnlyActiveModulesAndNeedsNoPredictor) {
    Rig rig;
    const ScriptedModule& idle = rig.addModule(false);
    EXPECT_EQ(rig.engine.addModule(nullptr, true), ModuleEngine::kNoModule);
    rig.engine.setMotionPredictor(nullptr);

    // Goes to the engine directly, because Rig::run would write to the predictor that has just
    // been replaced.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_FALSE(rig.engine.frameBuffer().empty());
        EXPECT_TRUE(rig.engine.processFrame());
    }
    EXPECT_EQ(rig.module.frames, 2);
    EXPECT_EQ(idle.frames, 0);
    EXPECT_EQ(rig.engine.imageBlur(), 1);
    EXPECT_EQ(rig.engine.getViewShift(), std::nullopt);
}

TEST(ModuleEngine, UntracksTheTargetsOfAModuleThatIsSwitchedOffOrErased) {
    Rig rig;
    const TrackedTarget& first = rig.addTarget({});
    const TrackedTarget& second = rig.addModule(true).publish(rig.engine.targets(), 5);

    // Two modules have the indices 0 and 1, so 2 is out of range and must change nothing.
    EXPECT_FALSE(rig.engine.setInactive(2));
    EXPECT_TRUE(rig.engine.setInactive(0));
    EXPECT_FALSE(first.isTracked());
    EXPECT_FALSE(rig.engine.eraseFrame(2));
    EXPECT_TRUE(second.isTracked());

    // False reports that nothing was erased, yet the module's targets are dropped all the same.
    EXPECT_FALSE(rig.engine.eraseFrame(1)) << "its module has no views";
    EXPECT_FALSE(second.isTracked());
}

TEST(ModuleEngine, MovesTargetsWithTheViewAndTrustsThemLess) {
    Rig rig;
    TrackedTarget& target = rig.addTarget(frontal(3), 0.8f);
    const TrackedTarget& ofIdleModule = rig.addModule(false).publish(rig.engine.targets(), 1);
    rig.module.onFrame = [&](const ImagePtr&, TargetSet&) { target.commit(0); };

    rig.run(1, Vector2D(0.5f, 0.5f));
    EXPECT_EQ(target.currentConfidence(), 0.8f) << "the first frame only becomes the reference";
    rig.run(2, Vector2D(0.02f, -0.01f));
    rig.run(3, Vector2D(0.01f, 0.03f));

    // The shifts of the second and third frame add up to (0.03, 0.02), which at depth 3 is a
    // translation of (0.09, 0.06). The 0.5 scripted for the first frame is never asked for.
    EXPECT_THAT(target.currentPose().translation(), IsNear({0.09, 0.06, 2}, 1e-5));
    EXPECT_FLOAT_EQ(target.currentConfidence(), 0.8f * 0.95f * 0.95f);
    EXPECT_THAT(rig.engine.getViewShift(), Optional(IsNear({0.01, 0.03}, 1e-7)));
    EXPECT_THAT(rig.predictor.references, ElementsAre(1, 2));
    EXPECT_EQ(ofIdleModule.currentPose(), Pose());
}

TEST(ModuleEngine, KeepsTheReferenceThroughBlurAndMovesTargetsOnlyByWhatIsNew) {
    Rig rig;
    const TrackedTarget& target = rig.addTarget(frontal(2));
    ASSERT_TRUE(rig.engine.setBlurThreshold(0.5f));
    rig.run(1);

    float before = 0;
    // Totals are measured from the kept reference, so each target step is the difference from the
    // total before: 0.01, 0.01, 0.02, -0.04, 0.03. The zero matters: it is no motion against the
    // reference, but still has to take the target back by 0.04.
    for (const float total : {0.01f, 0.02f, 0.04f, 0.0f, 0.03f}) {
        rig.run(2, Vector2D(total, 0));
        EXPECT_THAT(centreOf(target), IsNear({total, 0}, 1e-5));
        EXPECT_THAT(rig.engine.getViewShift(), Optional(IsNear({total - before, 0}, 1e-6)));
        EXPECT_FALSE(rig.module.context().prediction.unreliable);
        before = total;
    }

    const ImagePtr sharp = test::noiseImage(kFrame.width, kFrame.height);
    rig.run(sharp, Vector2D(0.05f, 0));
    EXPECT_GT(rig.engine.imageBlur(), 0.5f);
    EXPECT_TRUE(rig.module.context().prediction.unreliable);
    rig.run(3, Vector2D(0.01f, 0));
    // The noise frame was measured against frame 1 and then took its place, so the last 0.01
    // counts from there in full: 0.05 + 0.01 = 0.06.
    EXPECT_THAT(centreOf(target), IsNear({0.06, 0}, 1e-5));
    EXPECT_THAT(rig.predictor.references, ElementsAre(1, 1, 1, 1, 1, 1, sharp->pixelAt(0, 0)));
}

TEST(ModuleEngine, ReplacesTheReferenceAfterAFailedEstimateButNotAfterAStillFrame) {
    Rig rig;
    const TrackedTarget& target = rig.addTarget(frontal(2));
    rig.run(1);
    rig.run(2, Vector2D());
    EXPECT_TRUE(rig.module.context().prediction.received);

    rig.run(3, std::nullopt);
    EXPECT_EQ(rig.engine.getViewShift(), std::nullopt);
    EXPECT_TRUE(rig.module.context().prediction.unreliable);
    EXPECT_FALSE(rig.module.context().prediction.received);

    rig.run(4, Vector2D());
    // The still frame 2 leaves 1 as the reference. Frame 3 cannot be matched with it and takes
    // over, or else one lost view could make all later estimates fail.
    EXPECT_THAT(rig.predictor.references, ElementsAre(1, 1, 3));
    EXPECT_EQ(target.currentPose(), frontal(2));
}

TEST(ModuleEngine, TurnsTargetsWithGravity) {
    Rig rig;
    const TrackedTarget& target = rig.addTarget(frontal(2));
    rig.run(1);
    rig.predictor.onPredict = [&] {
        // The two samples are a quarter turn about the viewing axis, which takes the target's x
        // axis to (0, 1, 0).
        rig.engine.targets().setGravity({1, 0, 0}, true);
        rig.engine.targets().setGravity({0, 1, 0}, true);
    };
    rig.run(2, Vector2D(0.1f, 0));
    // The target sits on the viewing axis, so a turn about the camera leaves it there and the
    // shift then moves it to (0.1, 0). Shifting before such a turn would end at (0, 0.1).
    EXPECT_THAT(centreOf(target), IsNear({0.1, 0}, 1e-5));
    EXPECT_THAT(target.currentPose().rotationMatrix().column(0), IsNear({0, 1, 0}, 1e-5));

    rig.predictor.onPredict = nullptr;
    rig.run(3, Vector2D());
    EXPECT_THAT(target.currentPose().rotationMatrix().column(0), IsNear({0, 1, 0}, 1e-5)) << "samples last one frame";
}

TEST(ModuleEngine, FollowsRealMotionWithThreeImages) {
    Rig rig;
    rig.engine.setMotionPredictor(std::make_unique<PhaseCorrelator>());
    // Bare pointers, used only as identities: holding an ImagePtr would keep the images from being
    // reused and spoil the count.
    std::set<const Image*> images;
    rig.module.onFrame = [&](const ImagePtr& image, TargetSet&) { images.insert(image.get()); };

    const test::LatticeNoise texture(4);
    const ImagePtr views[] = {texture.image(kFrame), texture.image(kFrame, {8, -4})};
    for (int frame = 0; frame < 100; ++frame) {
        const std::span<uint8_t> buffer = rig.engine.frameBuffer();
        std::copy_n(views[frame % 2]->data(), buffer.size(), buffer.begin());
        ASSERT_TRUE(rig.engine.processFrame());
    }
    EXPECT_LE(images.size(), 3u);
    // The last frame, number 99, shows the second view, so the latest shift is the one towards it,
    // (8, -4) pixels. Both are divided by the width, and one pixel of error is allowed.
    EXPECT_THAT(rig.engine.getViewShift(),
                Optional(IsNear({8.0 / kFrame.width, -4.0 / kFrame.width}, 1.0 / kFrame.width)));
}

TEST(FramePool, ReusesFreeImagesAndWhenFullForgetsTheMostHeld) {
    FramePool pool({8, 8});
    std::vector<ImagePtr> held;
    for (int i = 0; i < FramePool::kCapacity; ++i) held.push_back(pool.acquire());
    // The pool and `held` make two references to each image; this adds a third to one of them,
    // which makes it the most held.
    const ImagePtr popular = held[7];

    const ImagePtr extra = pool.acquire();
    EXPECT_EQ(extra->referenceCount(), 2u);
    // The full pool gave up its own reference to make room. The image lives on through `held` and
    // `popular`.
    EXPECT_EQ(popular->referenceCount(), 2u);

    const Image* released = held[3].get();
    held[3].reset();
    EXPECT_EQ(pool.acquire().get(), released);
}

TEST(PatchTracking, FollowsAPatchByItselfOnlyIfItMovedAgainstTheView) {
    // In units of the width the box is 0.5 x 0.25, and its middle (200, 140) is (40, 20) pixels
    // from the image centre, or (0.125, 0.0625). The outline and `centre` below have to agree with
    // these numbers.
    const Rect box(120, 100, 280, 180);
    const Point2D viewPixels(8, 4);
    const Vector2D viewShift = viewPixels.toVector2D() / kFrame.width;
    const Vector2D ownShift(-0.05f, 0.025f);
    const Vector2D centre(0.125f, 0.0625f);

    const ImagePtr before = scene({}, box);
    const ImagePtr along = scene(viewPixels, box, viewPixels);
    // (-16, 8) pixels are `ownShift` times 320, so the picture really shows what the predictor is
    // scripted to report for the region.
    const ImagePtr against = scene(viewPixels, box, {-16, 8});
    for (const float depth : {1.0f, 2.0f}) {
        for (const float winding : {1.0f, -1.0f}) {
            for (const bool moved : {false, true}) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << ", winding " << winding << ", moved " << moved);
                Rig rig;
                rig.predictor.regionShift = ownShift;
                const TrackedTarget& target =
                    rig.addPatch(rectangle(0.5f * depth, 0.25f * depth * winding), frontal(depth, centre));
                const TrackedTarget& plain = rig.addModule(true).publish(rig.engine.targets(), 1, frontal(depth));
                rig.run(before);
                rig.run(moved ? against : along, viewShift);

                // A patch that went along with the view is already explained by it and costs no
                // region estimate.
                EXPECT_EQ(rig.predictor.regions, moved ? std::vector{box} : std::vector<Rect>());
                EXPECT_THAT(centreOf(target), IsNear(centre + (moved ? ownShift : viewShift), 1e-5));
                EXPECT_FLOAT_EQ(target.currentConfidence(), 0.95f);
                EXPECT_THAT(centreOf(plain), IsNear(viewShift, 1e-5));
            }
        }
    }
}

TEST(PatchTracking, MovesWithTheViewWhatItCannotFollow) {
    const auto pixels = [](float width, float height) {
        return rectangle(width / kFrame.width, height / kFrame.width);
    };
    // Half a pixel off centre, so the edges of the first case fall at 143.75 and 177.25, while a
    // width of 32 spans 144.5 to 176.5. The cases thus lie close to the smallest region that is
    // tried.
    const Vector2D centre(0.5f / kFrame.width, 0.5f / kFrame.width);
    const struct {
        const char* name;
        ContourSurface outline;
        float depth;
        size_t regionCalls;
    } cases[] = {
        {"just large enough, but the region fails", pixels(33.5f, 25.5f), 1, 1},
        {"too narrow", pixels(32, 100), 1, 0},
        {"too low", pixels(100, 24), 1, 0},
        {"no outline", {}, 1, 0},
        {"behind the camera", pixels(100, 100), -1, 0},
        {"far larger than the view", pixels(1e9f, 1e9f), 1, 1},
    };
    for (const auto& [name, outline, depth, regionCalls] : cases) {
        SCOPED_TRACE(name);
        Rig rig;
        const TrackedTarget& target = rig.addPatch(outline, frontal(depth, centre));
        rig.run(0);
        // From black to white, so that moving with the view cannot explain the patch. Whether a
        // region is asked for then depends on the outline and depth alone; regionShift is unset,
        // so the request fails and the view's shift has to stand.
        rig.run(255, Vector2D(0.1f, 0));
        EXPECT_EQ(rig.predictor.regions.size(), regionCalls);
        EXPECT_THAT(centreOf(target), IsNear(centre + Vector2D(0.1f, 0), 1e-5));
    }
}

TEST(PatchTracking, HasOnlyTheRegionToGoByWhenTheViewIsLost) {
    Rig rig;
    const TrackedTarget& patch = rig.addPatch(rectangle(0.5f, 0.25f), frontal(1));
    // A confidence of 0.3 is too low for the target to be moved at all, be it by the view or by
    // its region.
    const TrackedTarget& notHeld = rig.addPatch(rectangle(0.5f, 0.25f), frontal(1), 0.3f);
    const TrackedTarget& shapeless = rig.addTarget(frontal(1));
    rig.run(1);
    // The same grey as before, so the patch matches at the view's shift and needs no estimate of
    // its own.
    rig.run(1, Vector2D(0.1f, 0));

    rig.run(2, std::nullopt);
    // Neither the view nor the region gave a shift, so the patch stays where the frame before left
    // it.
    EXPECT_THAT(centreOf(patch), IsNear({0.1, 0}, 1e-5));
    rig.predictor.regionShift = Vector2D(0, 0.05f);
    rig.run(3, std::nullopt);

    EXPECT_THAT(centreOf(patch), IsNear({0.1, 0.05}, 1e-5));
    EXPECT_THAT(centreOf(shapeless), IsNear({0.1, 0}, 1e-5));
    EXPECT_EQ(notHeld.currentPose(), frontal(1));
}

TEST(Patch, ComparesThePixelsInsideItsPolygonAndBothImages) {
    // At a width of 64 a quarter is 16 pixels, which makes this the diamond around (32, 24) that
    // the image below paints.
    const ContourSurface diamond = {{-0.25f, 0, 1}, {0, -0.25f, 1}, {0.25f, 0, 1}, {0, 0.25f, 1}};
    const std::optional<Patch> patch = Patch::project(diamond, Pose());
    ASSERT_TRUE(patch);
    const ImagePtr black = test::flatImage(64, 48, 0);
    // Grey 10 inside the diamond against black gives 10 squared, 100. A single pixel of the 255
    // outside would raise the mean.
    const ImagePtr image =
        test::greyImage(64, 48, [](int x, int y) { return std::abs(x - 32) + std::abs(y - 24) <= 16 ? 10 : 255; });

    const auto difference = [&](Vector2D shift) {
        return patch->meanSquaredDifference(black->luminance(), image->luminance(), shift);
    };
    EXPECT_EQ(difference({0, 0}), 100);
    // The shift of (-32, 25.6) pixels applies to the black image and pushes part of the polygon
    // out of it; the mean is taken over what remains.
    EXPECT_EQ(difference({-0.5f, 0.4f}), 100);
    // 0.8 of the width is 51.2 pixels, more than the 48 that still leave some overlap, so there is
    // nothing to compare and no value, rather than a perfect zero.
    EXPECT_EQ(difference({0.8f, 0}), std::nullopt);
    // Far beyond what an int can hold, so the shifted position has to be bounded before it becomes
    // a pixel index.
    EXPECT_EQ(difference({0, -1e30f}), std::nullopt);
}

}  // namespace
}  // namespace kelm
