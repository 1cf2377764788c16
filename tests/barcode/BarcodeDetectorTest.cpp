/*
 * Checks a BarcodeDetector on rendered frames: a test draws symbols into a scene, runs the
 * detector on the scene's image, and compares the frame's four corner features, the decoder's
 * result and the code region with what was drawn. A detector carries its code region from one
 * frame to the next, and also what it has gathered from symbols it could not read. The order of
 * the reads in a test is therefore part of the test. Where the whole frame must be searched again,
 * the code region is made invalid first.
 */
#include "barcode/BarcodeDetector.h"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "engine/tracking/SearchRegion.h"
#include "support/QRModules.h"
#include "support/SceneRenderer.h"

namespace kelm {
namespace {

using test::SceneRenderer;
using test::SymbolCorners;

/// The text that `detector` reports for the scene; empty if it gives no corners.
std::string read(BarcodeDetector& detector, const SceneRenderer& scene) {
    const FramePtr frame = detectFrame(detector, scene.image(), 0, 0);
    // The decoder is asked only when there are four corners, so a miss gives an empty text
    // whatever the decoder holds.
    return frame->featureCount() == 4 ? std::string(detector.decoder().text()) : "";
}

void expectCorners(const Frame& frame, const SymbolCorners& corners, float tolerance) {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(frame.featureCount(), 4);
    for (int number = 1; number <= 4; ++number) {
        const FeaturePoint& feature = frame.feature(number);
        // The detector stores the corner's number, 1 to 4, as the feature's level, whereas
        // `corners` counts from 0.
        EXPECT_EQ(feature.level, number);
        EXPECT_EQ(feature.objectId, 0);
        EXPECT_LE((feature.position().toVector2D() - corners[number - 1]).length(), tolerance) << "corner " << number;
    }
}

SceneRenderer sceneOf(MatrixView<uint8_t> modules) {
    SceneRenderer scene(400, 300);
    // The largest symbol drawn here is of version 7, with 45 modules or 180 pixels a side. It ends
    // at (380, 280) and keeps 20 pixels of the scene around it.
    scene.drawExact(modules, {200, 100}, {4, 4});
    return scene;
}

/// The bars of EAN-8 96385074.
Matrix<uint8_t> bars() {
    return test::modulesFromRows({"#.#...#.##.#.####.####.#.##.###.#.#.#..###.###..#.#...#..#.###..#.#"});
}

/// A symbol that is damaged beyond repair. The bands 0 to 4 have no module in common.
Matrix<uint8_t> damaged(std::string_view text, int band) {
    Matrix<uint8_t> modules = test::qrModules(text, QRLevel::L);
    // Rows and columns below 9 stay whole, and with them the finder patterns and the format
    // information, so the symbol can still be located. Row 18 exists even in version 1, which has
    // 21 rows.
    for (int row = 9; row < 19; ++row) {
        for (int column = 9; column < modules.cols(); ++column) {
            // Each band flips a different fifth of these modules: at (9, 9) the sum 18 leaves 3,
            // so only band 3 flips it. Over all five bands a module is thus right four times and
            // wrong once.
            if ((row + column) % 5 == band) modules(row, column) ^= 1;
        }
    }
    return modules;
}

// The parameter is the number of quarter turns by which the symbol is drawn.
class ExactSymbols : public testing::TestWithParam<int> {};

TEST_P(ExactSymbols, ReadFromTheSmallestVersionToTheLargest) {
    const int quarterTurns = GetParam();
    // Takes versions 1 to 8 one by one and then every fourth, 12, 16 and so on, which ends exactly
    // on 40.
    for (int version = 1; version <= 40; version += version < 8 ? 1 : 4) {
        SCOPED_TRACE(version);
        const std::string text = test::textFillingQRVersion(version);
        const Matrix<uint8_t> modules = test::qrModules(text);
        // With the symbol at (23, 20), the scene leaves 27 pixels to its right and 25 below, so at
        // least five modules stay clear on every side.
        SceneRenderer scene(4 * modules.cols() + 50, 4 * modules.cols() + 45);
        const SymbolCorners corners = scene.drawExact(modules, {23, 20}, {4, 4}, quarterTurns);

        BarcodeDetector detector;
        // The tolerance is one module of 4 pixels, and one and a half for version 1, which has no
        // alignment pattern.
        expectCorners(*detectFrame(detector, scene.image(), 0, 0), corners, version == 1 ? 6 : 4);
        EXPECT_EQ(detector.decoder().text(), text);
        EXPECT_EQ(detector.decoder().version(), version);
        EXPECT_EQ(detector.decoder().heightRatio(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(BarcodeDetector, ExactSymbols, testing::Range(0, 4));

TEST(BarcodeDetector, ReadsVersionOneAtTwoPixelsPerModule) {
    // The 21 modules of version 1 cover 42 pixels a side in the first pass and 63 in the second.
    for (const int scale : {2, 3}) {
        SceneRenderer scene(120, 120);
        scene.drawExact(test::qrModules("small"), {30, 30}, {scale, scale});
        BarcodeDetector detector;
        EXPECT_EQ(read(detector, scene), "small");
    }
}

TEST(BarcodeDetector, ReadsTurnedAndTiltedSymbols) {
    constexpr int kViews = 20;
    test::TestRandom random;
    int right = 0;
    for (int view = 0; view < kViews; ++view) {
        const std::string text = test::textFillingQRVersion(2 + view % 6);
        const Matrix<uint8_t> modules = test::qrModules(text);
        const int side = 6 * modules.cols();
        // The scene is 1.6 times the symbol's side and the symbol's centre lies at 0.8 of it, in
        // the middle. The diagonal of a square is 1.41 sides, so it fits at any rotation.
        SceneRenderer scene(side * 8 / 5, side * 8 / 5);
        const auto extent = static_cast<float>(side);
        // Braces evaluate their values from left to right, so the rotation is drawn before the
        // tilt. Another draw in between would change all later views.
        const test::Placement placement{Vector2D(extent, extent) * 0.8f, extent, extent, random.uniform(0, 360),
                                        random.uniform(0, 30)};
        scene.draw(modules, placement.corners());

        BarcodeDetector detector;
        const std::string found = read(detector, scene);
        // A view may be missed, but a wrong text fails the test at once.
        EXPECT_TRUE(found.empty() || found == text);
        right += found == text ? 1 : 0;
    }
    // At least 18 of the 20 views must be read.
    EXPECT_GE(right, kViews * 9 / 10);
}

TEST(BarcodeDetector, MeasuresTheHeightRatioOfALinearCode) {
    SceneRenderer scene(400, 300);
    // The one row of 67 modules is drawn 3 pixels wide and 80 high for each module, 201 by 80
    // pixels in all, hence the ratio of 80 / 201 below.
    const SymbolCorners corners = scene.drawExact(bars(), {100, 110}, {3, 80});
    BarcodeDetector detector;
    expectCorners(*detectFrame(detector, scene.image(), 0, 0), corners, 3);
    EXPECT_EQ(detector.decoder().symbologyType(), BarcodeType::Ean8);
    EXPECT_NEAR(detector.decoder().heightRatio(), 80.0f / 201, 0.02f);

    // After a linear code, a frame that comes without an image stays without one; only a QR symbol
    // is handed out as a picture.
    Frame withoutImage;
    detector.detect(withoutImage, 0);
    EXPECT_FALSE(withoutImage.image());
}

TEST(BarcodeDetector, ReadsWhatItsModeAllowsAndPrefersQR) {
    const auto sceneWith = [](MatrixView<uint8_t> modules) {
        SceneRenderer scene(400, 400);
        // A version 3 symbol has 29 modules and ends at (107, 97), clear of the bars that start at
        // (150, 160).
        scene.drawExact(modules, {20, 10}, {3, 3});
        scene.drawExact(bars(), {150, 160}, {3, 80});
        return scene;
    };
    const auto readIn = [](BarcodeDetectionMode mode, const SceneRenderer& scene) {
        BarcodeDetector detector(mode);
        return read(detector, scene);
    };
    const std::string text = test::textFillingQRVersion(3, QRLevel::L);
    const SceneRenderer both = sceneWith(test::qrModules(text, QRLevel::L));
    EXPECT_EQ(readIn(BarcodeDetectionMode::All, both), text);
    EXPECT_EQ(readIn(BarcodeDetectionMode::Linear, both), "96385074");

    // A QR symbol that cannot be read must not hide the linear code beside it, unless the mode
    // asks for QR alone.
    const SceneRenderer unreadable = sceneWith(damaged(text, 0));
    EXPECT_EQ(readIn(BarcodeDetectionMode::All, unreadable), "96385074");
    EXPECT_EQ(readIn(BarcodeDetectionMode::QR, unreadable), "");
}

TEST(BarcodeDetector, SearchesTheCodeRegionElseTheFocusRegion) {
    SceneRenderer scene(400, 300);
    scene.drawExact(test::qrModules("left"), {30, 30}, {4, 4});
    const SymbolCorners corners = scene.drawExact(test::qrModules("right"), {260, 170}, {4, 4});
    BarcodeDetector detector;
    ImageRegion& code = *detector.region();

    // The first is cropped out of the frame, and the second is too large for that.
    for (const Rect focus : {Rect(230, 140, 380, 290), Rect(130, 0, 400, 300)}) {
        // A valid code region would be searched in place of the focus region, so the one left by
        // the pass before has to go.
        code.valid = false;
        detector.secondaryRegion()->setPixelRect(focus.topLeft(), focus.bottomRight());
        expectCorners(*detectFrame(detector, scene.image(), 0, 0), corners, 1);
        EXPECT_EQ(detector.decoder().text(), "right");
        ASSERT_TRUE(code.valid && code.relative);
        // The symbol covers the pixels from (260, 170) to (343, 253), and the region a pixel more on every side.
        EXPECT_EQ(code.rect, Rect(259, 169, 345, 255));
    }

    // In frame widths from the centre, this spans the pixels from about (8, 10) to (140, 142),
    // around the left symbol. The focus region of the last pass is still set and starts at x =
    // 130, so reading "left" shows that the code region goes first.
    code.setRelativeRect({-0.48f, -0.35f}, {-0.15f, -0.02f});
    EXPECT_EQ(read(detector, scene), "left");
    // The miss in the code region also clears the region and the decoder's result, as the next two
    // checks require.
    EXPECT_EQ(read(detector, SceneRenderer(400, 300)), "");
    EXPECT_FALSE(code.valid);
    EXPECT_EQ(detector.decoder().symbologyType(), BarcodeType::None);
}

TEST(BarcodeDetector, GivesTheNextFrameTheCodeRegionWithItsMargin) {
    // The region is held relative to the camera, which has its principal point in the middle even of an odd side.
    for (const auto& [width, height] : {std::pair{400, 300}, {401, 301}, {400, 301}}) {
        SceneRenderer scene(width, height);
        scene.drawExact(test::qrModules("again"), {150, 61}, {3, 3});
        BarcodeDetector detector;
        ASSERT_EQ(read(detector, scene), "again");

        ImageRegion& code = *detector.region();
        // Copied before the projection, because `code` refers to the detector's own region, which
        // project() changes in place.
        const Rect pixels = code.rect;
        project(code, Camera(static_cast<float>(width), static_cast<float>(height), 1.0f));
        EXPECT_TRUE(code.valid);
        EXPECT_EQ(code.rect, pixels) << width << " x " << height;
    }
}

/// `read` with the whole frame searched.
std::string readAnew(BarcodeDetector& detector, const SceneRenderer& scene) {
    // Without a valid code region the detector cannot confine its search to where it last saw a
    // symbol.
    detector.region()->valid = false;
    return read(detector, scene);
}

class BarcodeVote : public testing::Test {
protected:
    // This member hides the free function of the same name, so the call has to be qualified.
    std::string readAnew(const SceneRenderer& scene) { return kelm::readAnew(detector, scene); }

    void SetUp() override {
        // Shows bands 0 to 3, each located but not read, and leaves band 4 to the tests. A failed
        // ASSERT in SetUp keeps the test's body from running.
        for (int band = 0; band < 4; ++band) {
            ASSERT_EQ(readAnew(sceneOf(damaged(text, band))), "");
            ASSERT_TRUE(detector.region()->valid);
        }
    }

    BarcodeDetector detector;
    const std::string text = test::textFillingQRVersion(7, QRLevel::L);
};

TEST_F(BarcodeVote, ReadsASymbolThatNoFrameShowsWhole) {
    // A miss in the code region is no sign that the symbol has gone.
    EXPECT_EQ(read(detector, SceneRenderer(400, 300)), "");
    // The fifth band completes the vote, in which every damaged module now has four right samples
    // against one wrong.
    EXPECT_EQ(readAnew(sceneOf(damaged(text, 4))), text);
    // A successful read ends the vote, so one damaged frame on its own gives nothing again.
    EXPECT_EQ(readAnew(sceneOf(damaged(text, 0))), "");
}

TEST_F(BarcodeVote, EndsWhenTheSymbolHasGone) {
    // Here the whole frame is searched and found empty, which drops the votes, so the fifth band
    // comes too late.
    EXPECT_EQ(readAnew(SceneRenderer(400, 300)), "");
    EXPECT_EQ(readAnew(sceneOf(damaged(text, 4))), "");
}

TEST_F(BarcodeVote, DoesNotSpeakForASymbolOfAnotherVersion) {
    // The version 6 symbol is located, as the region shows, but the four votes for version 7 must
    // not lend it their text.
    EXPECT_EQ(readAnew(sceneOf(damaged(test::textFillingQRVersion(6, QRLevel::L), 4))), "");
    EXPECT_TRUE(detector.region()->valid);
}

TEST_F(BarcodeVote, DoesNotSpeakForASampleThatDisagrees) {
    Matrix<uint8_t> other = damaged(text, 4);
    // Flips full rows on top of the band's damage. It stops before row 34, where the lower version
    // information of a version 7 symbol begins, so the symbol still passes for the same version.
    for (int row = 9; row < 34; ++row) {
        for (int column = 0; column < other.cols(); ++column) other(row, column) ^= 1;
    }
    EXPECT_EQ(readAnew(sceneOf(other)), "");
    EXPECT_TRUE(detector.region()->valid);
}

TEST(BarcodeDetector, LocatesInTheCodeRegionTheSymbolThatTheWholeFrameLocated) {
    // Nearly upright, the finder patterns reach the sides of the code region, and their quiet zone lies outside it.
    const struct {
        int version;
        float rotation;
        float tilt;
    } cases[] = {{5, 271, 4.7f}, {5, 182, 0.4f}, {5, 10, 11.8f}, {7, 272, 3.2f}, {7, 173, 14.9f}, {7, 90, 0}};
    for (const auto& [version, rotation, tilt] : cases) {
        SCOPED_TRACE(testing::Message() << "version " << version << ", turned by " << rotation << ", tilted by "
                                        << tilt);
        const std::string text = test::textFillingQRVersion(version, QRLevel::L);
        BarcodeDetector detector;
        // The region is not reset between the bands, so only the first frame is searched as a
        // whole and the later ones start from the region that the frame before left.
        for (int band = 0; band < 5; ++band) {
            SceneRenderer scene(640, 480);
            scene.setInk({.quietModules = 4});
            scene.draw(damaged(text, band), test::Placement{{320, 240}, 230, 230, rotation, tilt}.corners());
            scene.blur(0.6f);
            // Each band gets noise from a seed of its own, so the frames do not share their
            // errors.
            scene.addNoise(2, band + 1);
            const std::string got = read(detector, scene);
            if (band < 4) {
                EXPECT_EQ(got, "") << band;
                EXPECT_TRUE(detector.region()->valid) << band;
            } else {
                EXPECT_EQ(got, text);
            }
        }
    }
}

// A fixed scanner that reads similar tickets one after another shows it symbols of one version and level at one place.
TEST(BarcodeDetector, VotesForTheSymbolInViewAndNeverForTheOneBefore) {
    constexpr int kTextsPerVersion = 4;
    for (int version = 1; version <= 7; ++version) {
        for (uint64_t seed = 1; seed <= kTextsPerVersion; ++seed) {
            const std::string before = test::textFillingQRVersion(version, QRLevel::L, seed);
            // Seeds 1 to 4 make the earlier texts and 5 to 8 the later ones, so the two sets never
            // use the same seed.
            const std::string after = test::textFillingQRVersion(version, QRLevel::L, seed + kTextsPerVersion);
            std::string next = before;
            // Changes the last character alone, which gives a symbol that shares most of its text
            // with the one before.
            next.back() = next.back() == 'z' ? 'a' : static_cast<char>(next.back() + 1);
            SCOPED_TRACE(testing::Message() << "version " << version << ", texts " << seed);
            const auto readAfterFourOf = [&](std::string_view earlier, std::string_view present) {
                // A new detector for each call keeps the votes of one pair of texts out of the
                // next.
                BarcodeDetector detector;
                for (int band = 0; band < 4; ++band) EXPECT_EQ(readAnew(detector, sceneOf(damaged(earlier, band))), "");
                return readAnew(detector, sceneOf(damaged(present, 4)));
            };
            // The first line shows that four frames and a fifth suffice for one symbol. In the
            // other two the fifth frame shows another symbol, and neither text may be reported.
            EXPECT_EQ(readAfterFourOf(before, before), before);
            EXPECT_EQ(readAfterFourOf(before, after), "");
            EXPECT_EQ(readAfterFourOf(before, next), "");
        }
    }
}

TEST(BarcodeDetector, GivesAFrameWithoutImageTheSymbolLastRead) {
    const Matrix<uint8_t> modules = test::qrModules("picture");
    BarcodeDetector detector;
    ASSERT_EQ(read(detector, sceneOf(modules)), "picture");

    Frame frame;
    detector.detect(frame, 0);
    ASSERT_TRUE(frame.image());
    // The picture has the 21 modules of a version 1 symbol at 4 pixels each, 84 in all.
    ASSERT_EQ(frame.image()->size(), Size(84, 84));
    // Pixel 340 is in row 4 and column 4 of the picture, so it belongs to module (1, 1). A module
    // of 1 shows as 255.
    for (int i = 0; i < 84 * 84; ++i) ASSERT_EQ(frame.image()->byteAt(i), 255 * modules(i / 84 / 4, i % 84 / 4));
}

TEST(BarcodeDetector, FindsNothingInNoiseOrInFramesOfOddSizes) {
    test::TestRandom random;
    BarcodeDetector detector;
    // One detector takes all sizes in turn, from an empty frame to one far wider than high, so
    // nothing may carry over from one size to the next.
    for (const auto& [width, height] : {std::pair{0, 0}, {1, 1}, {7, 7}, {8, 200}, {200, 9}, {2600, 16}, {320, 240}}) {
        EXPECT_EQ(read(detector, SceneRenderer(random.byteMatrix(height, width))), "");
    }
}

}  // namespace
}  // namespace kelm
