/*
 * Drives barcode recognition as an application does, from grey frames to the results of a
 * Localizer, and then tests the configuration text, the builder, the localizing map and the figure
 * on their own. Symbols are made from module matrices and drawn into frames of 480 by 360 pixels.
 * A Reader configures one localizer, feeds it frames, and projects the reported pose back into
 * pixels to compare it with the corners that were drawn. Frames given to the same Reader go
 * through the same localizer, so several tests depend on their order.
 */
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "barcode/BarcodeConfigBuilder.h"
#include "barcode/BarcodeDetector.h"
#include "barcode/BarcodeFigure.h"
#include "barcode/BarcodeLocalizingMap.h"
#include "core/Timer.h"
#include "engine/Localizer.h"
#include "engine/config/ConfigManager.h"
#include "support/Geometry.h"
#include "support/LinearSamples.h"
#include "support/QRModules.h"
#include "support/SceneRenderer.h"
#include "support/ScriptedMaps.h"

namespace kelm {
namespace {

using enum ParamStatus;
using test::IsNear;
using test::SceneRenderer;
using test::SymbolCorners;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr Size kFrame(480, 360);
// The centre is (240, 180), which is also where the projections below place the principal point.
constexpr Vector2D kCentre(kFrame.width / 2, kFrame.height / 2);
constexpr std::string_view kLink = "https://example.org/a";

/// A symbol with the size of its modules in pixels.
struct Symbol {
    BarcodeType type;
    std::string text;
    Matrix<uint8_t> modules;
    Size moduleSize;

    // An odd number of quarter turns swaps the sides: 134 by 80 pixels become 80 by 134.
    [[nodiscard]] Point2D extent(int quarterTurns) const {
        const Point2D upright(modules.cols() * moduleSize.width, modules.rows() * moduleSize.height);
        return quarterTurns % 2 == 0 ? upright : Point2D(upright.y, upright.x);
    }

    SymbolCorners draw(SceneRenderer& scene, Vector2D centre = kCentre, int quarterTurns = 0) const {
        // The drawing starts from the top left corner in whole pixels: a symbol of 100 pixels a
        // side at the frame's centre starts at (190, 130).
        const Point2D topLeft = Point2D::rounded(centre - extent(quarterTurns).toVector2D() / 2);
        return scene.drawExact(modules, topLeft, moduleSize, quarterTurns);
    }
};

Symbol qrSymbol(std::string_view text, QRLevel level = QRLevel::M) {
    return {BarcodeType::QR, std::string(text), test::qrModules(text, level), {4, 4}};
}

Symbol linearSymbol(BarcodeType type) {
    // The type must have an entry among the samples, for the result of the search is used as it
    // is.
    const auto* sample = std::find_if(std::begin(test::kLinearSamples), std::end(test::kLinearSamples),
                                      [&](const test::LinearSample& s) { return s.type == type; });
    // A linear sample is a single row of modules, each drawn 2 pixels wide and 80 high.
    return {type, sample->text, test::modulesOf({sample->modules}), {2, 80}};
}

SceneRenderer blankScene() {
    return {kFrame.width, kFrame.height};
}

SceneRenderer sceneOf(const Symbol& symbol, Vector2D centre = kCentre) {
    SceneRenderer scene = blankScene();
    symbol.draw(scene, centre);
    return scene;
}

/// A `Localizer` that is set up for barcodes, as an application's is.
class Reader {
public:
    Localizer localizer;

    explicit Reader(int useTracker = 0, int detectionMode = 0) {
        // Every Reader registers the builder again, and one test does so from several threads, so
        // the call has to bear both.
        registerBarcodeConfigBuilder();
        // A constructor cannot use the ASSERT macros, which return from the function, so failures
        // here are only recorded.
        EXPECT_EQ(localizer.setParam("Config", kBarcodeConfiguration), Ok);
        EXPECT_EQ(localizer.setIntParam("BarcodeDetectionMode", detectionMode), Ok);
        EXPECT_EQ(localizer.setParam("SelectMode", "Barcode"), Ok);
        EXPECT_EQ(localizer.setIntParam("UseTracker", useTracker), Ok);
        // Asks for patch tracking on purpose, though barcodes go without it: a test below expects
        // the parameter to read 0 after some frames.
        EXPECT_EQ(localizer.setIntParam("UsePatchTracking", 1), Ok);
        EXPECT_TRUE(localizer.setFrameSize(kFrame.width, kFrame.height));
    }

    /// The texts that the frame reports.
    std::vector<std::string> read(const SceneRenderer& scene) {
        // A frame without a code must still be processed successfully; it differs only in having
        // no results.
        EXPECT_TRUE(localizer.process(scene.pixels().elements()));
        std::vector<std::string> texts;
        for (const LocalizerResult& result : localizer.results()) {
            EXPECT_EQ(result.index, 0);
            EXPECT_EQ(result.id, 0);
            EXPECT_EQ(result.confidence, 1);
            // The text is looked up for object 0, which fits the result because its index and id
            // have just been checked to be 0.
            texts.emplace_back(property("BarcodeText").text().value_or(""));
        }
        return texts;
    }

    ParamValue property(std::string_view name) { return localizer.getObjectParam(0, name); }

    /// Where the reported pose shows the corners of the code's model.
    void expectCorners(const SymbolCorners& expected, float tolerance, float focalLength = kFrame.width) {
        // Guards the access to the first result below.
        ASSERT_EQ(localizer.results().size(), 1u);
        // The model of a code is 1 wide and as high as its aspect, centred on the axis at z = 1.
        // For a QR symbol the half height is 0.5.
        const float half = property("Aspect").number().value_or(0) / 2;
        const Vector3D model[] = {{-0.5f, half, 1}, {-0.5f, -half, 1}, {0.5f, -half, 1}, {0.5f, half, 1}};
        for (int i = 0; i < 4; ++i) {
            // The pose takes the model's corner into the camera's space. Its ray times the focal
            // length, counted from the frame's centre, is a pixel: at 480 a ray of 0.1 lies 48
            // pixels off.
            const Vector2D ray = localizer.results()[0].pose.transformPoint(model[i]).toVector2D();
            EXPECT_THAT(kCentre + ray * focalLength, IsNear(expected[i], tolerance)) << "corner " << i;
        }
    }
};

class EveryBarcodeType : public testing::TestWithParam<BarcodeType> {};

TEST_P(EveryBarcodeType, IsReportedWithTextAndPoseAtEveryQuarterTurn) {
    const bool isQR = GetParam() == BarcodeType::QR;
    const Symbol symbol = isQR ? qrSymbol(kLink) : linearSymbol(GetParam());

    // One Reader takes all eight frames, so each code must be found anew where the frame before
    // showed it elsewhere or turned otherwise.
    Reader reader;
    for (const Vector2D centre : {kCentre, kCentre + Vector2D(50, -30)}) {
        for (int turns = 0; turns < 4; ++turns) {
            SCOPED_TRACE(testing::Message() << turns << " turns at x = " << centre.x);
            SceneRenderer scene = blankScene();
            // For bars, the rotation over reverse iterators below moves the corners on by `turns`
            // places: one turn makes c3, c0, c1, c2 of c0, c1, c2, c3.
            SymbolCorners corners = symbol.draw(scene, centre, turns);
            // Bars do not tell which way is up, so their corners come in the order of the image.
            if (!isQR) std::rotate(corners.rbegin(), corners.rbegin() + turns, corners.rend());

            EXPECT_THAT(reader.read(scene), ElementsAre(symbol.text));
            EXPECT_EQ(reader.property("BarcodeType"), static_cast<int>(symbol.type));
            // Allows 3 pixels, less than a module of the QR symbol but more than one of the bars,
            // which are 2 wide.
            reader.expectCorners(corners, 3);
        }
    }
}

// The names of the types become part of the test names, so they have to be distinct and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BarcodeRecognition, EveryBarcodeType,
                         testing::Values(BarcodeType::QR, BarcodeType::Ean8, BarcodeType::Ean13, BarcodeType::UpcA,
                                         BarcodeType::UpcE, BarcodeType::Code25, BarcodeType::Code39,
                                         BarcodeType::Code128),
                         [](const auto& test) { return barcodeTypeName(test.param); });

class EveryLinearType : public testing::TestWithParam<BarcodeType> {};

TEST_P(EveryLinearType, IsReportedFrontalThoughItsCornersAreOffByAPixel) {
    const Symbol symbol = linearSymbol(GetParam());
    struct View {
        float rotation;
        Vector2D shift;
    };
    // Views whose traced corners converge a little by chance, as if in perspective.
    Reader reader;
    // The first view turns the code by about one degree around (247, 190), and the second by about
    // two and a half the other way.
    for (const auto& [rotation, shift] : {View{1.05f, {7, 10}}, View{-2.45f, {7, 5}}}) {
        SCOPED_TRACE(testing::Message() << rotation << " degrees");
        // The distance equals the frame's width of 480, the focal length that expectCorners takes
        // by default, and no tilt is asked for.
        const test::Placement placement{.centre = kCentre + shift,
                                        .width = 3.0f * static_cast<float>(symbol.modules.cols()),
                                        .height = 140,
                                        .rotation = rotation,
                                        .distance = kFrame.width};
        SceneRenderer scene = blankScene();
        scene.draw(symbol.modules, placement.corners());
        EXPECT_THAT(reader.read(scene), ElementsAre(symbol.text));
    }
}

// Lists the types of the suite above without QR, since linearSymbol serves bars only.
INSTANTIATE_TEST_SUITE_P(BarcodeRecognition, EveryLinearType,
                         testing::Values(BarcodeType::Ean8, BarcodeType::Ean13, BarcodeType::UpcA, BarcodeType::UpcE,
                                         BarcodeType::Code25, BarcodeType::Code39, BarcodeType::Code128),
                         [](const auto& test) { return barcodeTypeName(test.param); });

TEST(BarcodeRecognition, RecoversThePoseOfATiltedSymbolThroughTheGivenCamera) {
    Reader reader;
    ASSERT_EQ(reader.localizer.setParam("CameraFOV", 90.0f), Ok);
    // A field of view of 90 degrees across 480 pixels has a focal length of 240 / tan 45°, which
    // is 240.
    const float focalLength = kFrame.width / 2;
    const test::Placement placement{
        .centre = kCentre, .width = 150, .height = 150, .rotation = 25, .tilt = 20, .distance = focalLength};

    SceneRenderer scene = blankScene();
    const SymbolCorners corners = scene.draw(test::qrModules(kLink), placement.corners());
    ASSERT_THAT(reader.read(scene), ElementsAre(kLink));
    // The corners have to be projected with the focal length of the camera that was set; the
    // default of 480 would put them twice as far from the centre.
    reader.expectCorners(corners, 3, focalLength);

    const Matrix4x4& pose = reader.localizer.results()[0].pose;
    // For a pose that only turns and shifts, element (2, 2) is the cosine of the angle between the
    // code's normal and the viewing axis, about 0.94 at 20 degrees.
    EXPECT_NEAR(toDegrees(std::acos(pose(2, 2))), placement.tilt, 2);
    // The point is the centre of the model. As the model is 1 wide, depths are in widths of the
    // code: 240 / 150 = 1.6.
    EXPECT_NEAR(pose.transformPoint({0, 0, 1}).z, placement.distance / placement.width, 0.05);
}

TEST(BarcodeRecognition, ReportsTheCornersOfALinearCodeTurnedAwayAboutItsBars) {
    // Its bars stay upright and parallel, so their ends show no focal length: the camera's must undo the perspective.
    const Symbol symbol = linearSymbol(BarcodeType::Ean13);
    // Serves both as the size of a module in pixels and as the tolerance for the corners.
    constexpr float kModule = 3;
    Reader reader;
    // The same Reader sees both tilts, so the second pose has to come from its own frame and not
    // from the first.
    for (const float tilt : {20.0f, 35.0f}) {
        SCOPED_TRACE(testing::Message() << tilt << " degrees");
        const test::Placement placement{.centre = kCentre,
                                        .width = kModule * static_cast<float>(symbol.modules.cols()),
                                        .height = 110,
                                        .tilt = tilt,
                                        .distance = kFrame.width};
        SceneRenderer scene = blankScene();
        const SymbolCorners corners = scene.draw(symbol.modules, placement.corners());
        ASSERT_THAT(reader.read(scene), ElementsAre(symbol.text));
        reader.expectCorners(corners, kModule);
    }
}

TEST(BarcodeRecognition, ReportsTheCornersOfALinearCodeTiltedAboutItsLongAxis) {
    // The lines through its bars' ends stay nearly parallel, so that a pixel at its corners would change the focal
    // length that they show several times over.
    const Symbol symbol = linearSymbol(BarcodeType::Ean13);
    // The corners may be off by twice this, 8 pixels, in this harder view.
    constexpr float kModule = 4;
    struct View {
        float tilt;
        float axis;
    };
    Reader reader;
    // The axes lie 3 or 4 degrees off 90, so the tilt is close to the long axis but never exactly
    // about it.
    for (const auto& [tilt, axis] : {View{20, 86}, View{25, 94}, View{30, 93}}) {
        SCOPED_TRACE(testing::Message() << tilt << " degrees about " << axis);
        const test::Placement placement{.centre = kCentre,
                                        .width = kModule * static_cast<float>(symbol.modules.cols()),
                                        .height = 150,
                                        .tilt = tilt,
                                        .tiltAxis = axis,
                                        .distance = kFrame.width};
        SceneRenderer scene = blankScene();
        const SymbolCorners corners = scene.draw(symbol.modules, placement.corners());
        ASSERT_THAT(reader.read(scene), ElementsAre(symbol.text));
        // Lying along the frame's x axis, it is across its bars that x measures.
        reader.expectCorners(corners, 2 * kModule);
    }
}

TEST(BarcodeRecognition, ReportsExactlyWhatEachFrameShowsWithOrWithoutTracker) {
    const Symbol a = qrSymbol(kLink);
    const Symbol b = linearSymbol(BarcodeType::Ean13);
    // The sequence holds a code for two frames, loses it for two, brings it back, and then
    // replaces it by another without a gap.
    const Symbol* const inView[] = {&a, &a, nullptr, nullptr, &a, &b, &b};

    for (const int useTracker : {0, 1}) {
        // A new Reader for each setting lets both runs start without a code from the other.
        Reader reader(useTracker);
        for (int frame = 0; frame < std::ssize(inView); ++frame) {
            SCOPED_TRACE(testing::Message() << "UseTracker " << useTracker << ", frame " << frame + 1);
            SceneRenderer scene = blankScene();
            if (const Symbol* symbol = inView[frame]) {
                // The code moves by (8, 4) with every frame, so a pose kept from the frame before
                // would be some 9 pixels off and fail the tolerance of 3.
                const SymbolCorners corners = symbol->draw(scene, kCentre + Vector2D(8, 4) * static_cast<float>(frame));
                EXPECT_THAT(reader.read(scene), ElementsAre(symbol->text));
                reader.expectCorners(corners, 3);
            } else {
                // No result may outlive its code, not even with the tracker on.
                EXPECT_THAT(reader.read(scene), IsEmpty());
            }
            ParamValue region;
            // A region is suggested only for a symbol that was located but not read. Here every
            // frame shows either a readable code or none, so the request is refused.
            EXPECT_EQ(reader.localizer.getParam("SuggestedROI", region), Refused);
        }
        // Two different codes have been read by now, yet the count is 1: the second took the place
        // of the first.
        EXPECT_EQ(reader.localizer.getIntParam("ObjectsCount"), 1);
        // The Reader asked for 1 in its constructor.
        EXPECT_EQ(reader.localizer.getIntParam("UsePatchTracking"), 0);

        // Lets some time pass after the last frame, to show that the pose and the reliability
        // asked for later are still those of that frame.
        core::sleepMs(20);
        EXPECT_EQ(reader.property("Pose"), reader.localizer.results()[0].pose.elements());
        EXPECT_EQ(reader.property("Reliability"), 1.0f);
    }
}

TEST(BarcodeRecognition, GivesVersionAndLevelForQRSymbolsOnly) {
    Reader reader;
    // The text is made to fill version 4 at level Q, so both numbers below are known beforehand.
    const Symbol qr = qrSymbol(test::textFillingQRVersion(4, QRLevel::Q), QRLevel::Q);
    ASSERT_THAT(reader.read(sceneOf(qr)), ElementsAre(qr.text));
    EXPECT_EQ(reader.property("QRVersion"), 4);
    // Level Q is reported as 2; the test of BarcodeFigure has H as 3.
    EXPECT_EQ(reader.property("QRErrorCorrection"), 2);
    EXPECT_EQ(reader.property("Aspect"), 1.0f);

    ASSERT_EQ(reader.read(sceneOf(linearSymbol(BarcodeType::Ean8))).size(), 1u);
    // The same Reader has just read a QR symbol, so the zeros also show that its version and level
    // are not kept.
    EXPECT_EQ(reader.property("QRVersion"), 0);
    EXPECT_EQ(reader.property("QRErrorCorrection"), 0);
    // An EAN-8 code has 67 modules, 134 pixels wide here and 80 high, which makes about 0.597.
    EXPECT_THAT(reader.property("Aspect").floats(), IsNear({80.0 / 134}, 0.02));
}

TEST(BarcodeRecognition, ReadsOnlyTheKindOfCodeThatItsModeNames) {
    const SceneRenderer linear = sceneOf(linearSymbol(BarcodeType::Code128));
    const SceneRenderer qr = sceneOf(qrSymbol(kLink));
    // Modes 0 and 3 read both kinds, 1 only the linear code and 2 only the QR symbol. Each mode
    // gets its own Reader.
    for (const int mode : {0, 1, 2, 3}) {
        Reader reader(0, mode);
        EXPECT_EQ(reader.read(linear).empty(), mode == 2) << mode;
        EXPECT_EQ(reader.read(qr).empty(), mode == 1) << mode;
    }
}

TEST(BarcodeRecognition, SearchesOnlyTheFocusRegionUntilThatIsCleared) {
    // Both codes are in the same frame and can both be read, so the focus region alone decides
    // which one is reported.
    SceneRenderer scene = sceneOf(qrSymbol("the code on the left"), {120, 180});
    const SymbolCorners right = qrSymbol("the code on the right").draw(scene, {360, 180});
    // The region counts in frame widths from the centre: x runs from 240 to 480 pixels and y from
    // 60 to 300.
    const ParamValue rightHalf = {0, -0.25f, 0.5f, 0.25f};

    Reader reader;
    ASSERT_EQ(reader.localizer.setParam("FocusROI", rightHalf), Ok);
    EXPECT_THAT(reader.read(scene), ElementsAre("the code on the right"));
    // The pose must refer to the whole frame, not to the region that was searched.
    reader.expectCorners(right, 3);
    ParamValue region;
    ASSERT_EQ(reader.localizer.getParam("FocusROI", region), Ok);
    // The region is returned as it was given, so the search has not moved or shrunk it.
    EXPECT_THAT(region.floats(), IsNear(rightHalf.floats(), 1e-6));

    const SceneRenderer leftOnly = sceneOf(qrSymbol(kLink), {120, 180});
    // The left code is readable but outside the region, so it must stay unreported until the
    // region is cleared.
    EXPECT_THAT(reader.read(leftOnly), IsEmpty());
    // A region whose first corner lies beyond its second clears the focus.
    ASSERT_EQ(reader.localizer.setParam("FocusROI", {1, 1, 0, 0}), Ok);
    EXPECT_THAT(reader.read(leftOnly), ElementsAre(kLink));
}

TEST(BarcodeRecognition, SuggestsTheRegionOfASymbolThatItCouldNotRead) {
    Symbol damaged = qrSymbol(kLink);
    // Flips whole rows between the finder patterns. The text has 21 bytes, which at level M need
    // version 2 or higher, so the lower pattern starts at row 18 or below and the symbol can still
    // be located.
    for (int row = 9; row < 16; ++row) {
        for (int column = 0; column < damaged.modules.cols(); ++column) damaged.modules(row, column) ^= 1;
    }
    // The region is in frame widths whatever the lens: a wide one must not shrink it, nor a narrow one stretch it.
    for (const float fieldOfView : {0.0f, 60.0f, 30.0f}) {
        SCOPED_TRACE(testing::Message() << "field of view " << fieldOfView);
        Reader reader;
        // The first pass sets no field of view and so tests the default camera.
        if (fieldOfView > 0) {
            ASSERT_EQ(reader.localizer.setParam("CameraFOV", fieldOfView), Ok);
        }
        // The second frame starts from what the first left in the localizer and has to suggest the
        // same region.
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_THAT(reader.read(sceneOf(damaged)), IsEmpty());

            ParamValue region;
            ASSERT_EQ(reader.localizer.getParam("SuggestedROI", region), Ok);
            // The code is centred, so its region reaches equally far each way: 100 pixels would
            // give 50 / 480, about 0.104. The tolerance comes to 3 pixels.
            const double half = damaged.extent(0).x / 2.0 / kFrame.width;
            EXPECT_THAT(region.floats(), IsNear({-half, -half, half, half}, 3.0 / kFrame.width));
        }
    }
}

TEST(BarcodeRecognition, SurvivesExtremeSizesAndAMapWithoutItsDetector) {
    Reader reader;
    // The sizes go from tiny to very long and narrow, and the last has odd sides. They are set on
    // one live localizer, so each change has to fit whatever the size before left.
    for (const Size size : {Size(7, 7), Size(2560, 7), Size(7, 1920), Size(41, 39)}) {
        ASSERT_TRUE(reader.localizer.setFrameSize(size.width, size.height));
        for (const uint64_t seed : {1, 2, 3}) {
            // Feeds plain noise, which must be processed without error and without a result.
            EXPECT_TRUE(reader.localizer.process(test::TestRandom(seed).bytes(size.width * size.height)));
            EXPECT_THAT(reader.localizer.results(), IsEmpty());
        }
    }
    // Back at the usual size the same localizer must read again, so the extremes may leave nothing
    // behind.
    ASSERT_TRUE(reader.localizer.setFrameSize(kFrame.width, kFrame.height));
    EXPECT_THAT(reader.read(sceneOf(qrSymbol(kLink))), ElementsAre(kLink));

    // From here on the map works without the barcode detector. Frames are still processed, since
    // read() expects that, but they give no result.
    ASSERT_EQ(reader.localizer.setParam("LocalizerName", "BarcodeLocalizingMap"), Ok);
    EXPECT_THAT(reader.read(sceneOf(qrSymbol(kLink))), IsEmpty());
}

TEST(BarcodeRecognition, RunsLocalizersSideBySide) {
    const auto readOften = [](const Symbol& symbol) {
        // Each thread builds its own Reader, so only what the localizers share in the process can
        // make them disturb one another.
        Reader reader;
        const SceneRenderer scene = sceneOf(symbol);
        for (int frame = 0; frame < 3; ++frame) EXPECT_THAT(reader.read(scene), ElementsAre(symbol.text));
    };
    std::vector<std::thread> threads;
    for (const Symbol& symbol : {qrSymbol(kLink), qrSymbol("a text of its own"), linearSymbol(BarcodeType::UpcA),
                                 linearSymbol(BarcodeType::Code39)}) {
        // std::thread copies its arguments, so each thread owns its symbol. The list of the loop
        // is gone before the threads are joined.
        threads.emplace_back(readOften, symbol);
    }
    // A thread that is destroyed before it is joined ends the program.
    for (std::thread& thread : threads) thread.join();
}

TEST(BarcodeConfiguration, HasItsExactText) {
    Settings settings;
    ASSERT_TRUE(settings.read(kBarcodeConfiguration));
    // Fixes the number of entries, characters and line breaks, so an edit of the text has to
    // update these numbers too.
    EXPECT_EQ(settings.entries().size(), 22u);
    EXPECT_EQ(kBarcodeConfiguration.size(), 611u);
    EXPECT_EQ(std::count(kBarcodeConfiguration.begin(), kBarcodeConfiguration.end(), '\n'), 27);
}

TEST(BarcodeConfigBuilder, AnswersOnlyItsOwnNamesSpeltExactly) {
    // `Detector` outranks `name` in the same section: the second case is built although its name
    // is foreign, and the third is not although its name fits. The seventh differs from the one
    // before only in a small letter.
    const struct {
        const char* section;
        const char* built;
    } cases[] = {
        {"name = BarcodeDetector", "Barcode detector"},
        {"name = PyramidFAST\nDetector = BarcodeDetector", "Barcode detector"},
        {"name = BarcodeDetector\nDetector = PyramidFAST", ""},
        {"Detector = ChessNodesFeatureDistributor", "Chess Nodes Feature Distributor"},
        {"name = UniformFeatureDistributor\nmargin = 9", "Uniform Feature Distributor"},
        {"name = BarcodeLocalizingMap", "QR Codes localizing map"},
        {"name = barcodeLocalizingMap", ""},
        {"step = 4", ""},
    };
    const ConfigManager manager;
    const BarcodeConfigBuilder builder;
    for (const auto& [section, built] : cases) {
        Settings settings;
        ASSERT_TRUE(settings.read(std::string("[S]\n") + section));
        // Each section is offered as a detector and as a map.
        const auto detector = builder.createDetector("S", {&settings}, manager);
        const auto map = builder.createLocalizingMap("S", {&settings}, manager);
        // Joins both descriptions, so a section that built a detector and a map would fail, and an
        // empty text means that neither was built.
        EXPECT_EQ((detector ? detector->describe() : "") + (map ? map->describe() : ""), built) << section;
    }
}

class BarcodeMap : public testing::Test {
protected:
    BarcodeLocalizingMap map;
    TargetSet targets;

    // The map owns the detector and is the only way to it, so the tests below reach it through the
    // map.
    BarcodeMap() { map.setDetector(std::make_unique<BarcodeDetector>()); }

    FramePtr detect(const Symbol& symbol) {
        FramePtr frame = makeRef<Frame>();
        frame->setImage(sceneOf(symbol).image());
        // Has the whole frame searched, so that a code seen earlier cannot narrow the search for
        // this one.
        map.detector()->region()->valid = false;
        map.detector()->detect(*frame, 0);
        return frame;
    }
};

TEST_F(BarcodeMap, ReplacesTheTrackedCodeAndKeepsItsReference) {
    EXPECT_EQ(map.localize(*detect(qrSymbol(kLink)), targets), 1);
    // Taking away the database and the current frame must not cost the map the reference that it
    // got from the code.
    map.setFrameDB(nullptr);
    map.setCurrentFrame(nullptr, targets);
    EXPECT_TRUE(map.hasFrames());

    // Starts the second frame with no confidence left from the first, as the checks of target 0
    // below rely on.
    targets.clearConfidences();
    const FramePtr frame = detect(linearSymbol(BarcodeType::Code128));
    EXPECT_EQ(map.localize(*frame, targets), 1);
    // The new code is added as target 1 and becomes the dominant one. Target 0 stays in the set
    // but is no longer tracked.
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(frame->dominantPoseId(), 1);
    EXPECT_FALSE(targets[0].isTracked());
    EXPECT_EQ(targets[0].currentConfidence(), 0);
    EXPECT_EQ(targets[1].figureParam("BarcodeText"), "ABC");
}

TEST_F(BarcodeMap, NeedsFourCornersFromABarcodeDetector) {
    const FramePtr frame = detect(qrSymbol(kLink));
    ASSERT_EQ(frame->featureCount(), 4);
    // A copy, because the loop spoils the level of one corner and the last part needs all four
    // intact.
    const std::vector<FeaturePoint> corners = frame->features();
    // The levels number the corners from 1 to 4, so 0 and 5 lie just outside on either side. The
    // corner is then left out, and the three matches that remain are too few.
    for (const uint16_t level : {0, 5}) {
        frame->features()[1].level = level;
        EXPECT_EQ(map.localize(*frame, targets), 0);
        EXPECT_EQ(map.matches().size(), 3u);
    }

    frame->setFeatures(corners);
    // The corners are good again, so it is the kind of detector alone that now keeps the map from
    // matching them.
    map.setDetector(std::make_unique<test::ScriptedDetector>());
    EXPECT_EQ(map.localize(*frame, targets), 0);
    EXPECT_THAT(map.matches(), IsEmpty());
    EXPECT_EQ(frame->dominantPoseId(), kNoPose);
    // None of the failed attempts may leave a target behind.
    EXPECT_TRUE(targets.empty());
}

TEST(BarcodeFigure, IsAPictureWithoutSurfaceWhoseCloneHasOnlyTheContent) {
    BarcodeFigure figure(BarcodeType::QR, 7, QRLevel::H, "text");
    figure.setAspect(0.4f);
    // The figure can be used as an ImageFigure at the same address, though it does not answer to
    // the name "Figure" below.
    EXPECT_EQ(figure.as<ImageFigure>(), &figure);
    EXPECT_FALSE(figure.queryInterface("Figure"));
    // A figure made without content has no text to give, which is not the same as an empty one.
    EXPECT_FALSE(BarcodeFigure().getParam("BarcodeText"));

    const std::unique_ptr<Figure> clone = figure.clone();
    // The aspect of 0.4 belongs to the code as it was seen, so the clone starts again from 0.
    EXPECT_EQ(clone->as<BarcodeFigure>()->aspect(), 0);
    EXPECT_EQ(clone->getParam("BarcodeText"), "text");
    EXPECT_EQ(clone->getParam("QRVersion"), 7);
    // Level H is reported as 3.
    EXPECT_EQ(clone->getParam("QRErrorCorrection"), 3);
}

}  // namespace
}  // namespace kelm
