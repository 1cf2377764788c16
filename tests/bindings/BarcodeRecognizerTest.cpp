/*
 * Checks that codes pasted into 640 × 480 frames are found, read and placed correctly, and that
 * wrong calls fail without side effects. Typically a generated QR image is drawn into a frame by
 * PastedCode, which also works out where the symbol's corners lie; the frame then goes through a
 * recognizer, and its texts, corners or matrix are compared with what was pasted. A recognizer
 * needs a frame size before it can process anything, and it keeps its results until another frame
 * succeeds. Positions it reports are measured from the frame's centre in units of the frame's
 * width, for x and y alike.
 */
#include "bindings/capi/BarcodeRecognizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/CApi.h"
#include "bindings/capi/BarcodeObject.h"
#include "support/Geometry.h"
#include "support/LatticeNoise.h"
#include "support/LogCapture.h"
#include "support/Matchers.h"
#include "support/SceneRenderer.h"

namespace kelm {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;
using testing::Pointwise;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kLink = "https://example.org/kelm?frame=1";

/// The generator draws 4 pixels to a module and a margin of 4 modules.
constexpr int kModulePixels = 4;
// 16 pixels at scale 1. The recognizer's corners are those of the symbol, so this much has to come
// off the image's own corners.
constexpr int kQuietPixels = 4 * kModulePixels;

/// A frame with the generator's image pasted into it, each of its pixels drawn as `scale` × `scale`.
struct PastedCode {
    SceneRenderer scene{kWidth, kHeight};
    /// Of the symbol without its margin: top-left, top-right, bottom-right and bottom-left, in pixels.
    std::array<Vector2D, 4> corners{};
    // Side of a module in the frame, used as the tolerance for corners.
    int modulePixels = 0;

    PastedCode(const kelm_image& code, Point2D topLeft, int scale, int quarterTurns = 0)
        : modulePixels(kModulePixels * scale) {
        // The drawn corners come back starting at the bottom left, while `corners` starts at the
        // top left, so they are put in a new order below.
        const auto [bottomLeft, topLeftCorner, topRight, bottomRight] =
            scene.drawExact(pixelsOf(code), topLeft, {scale, scale}, quarterTurns);
        const Vector2D centre = (topLeftCorner + bottomRight) / 2;
        const float inset = static_cast<float>(kQuietPixels * scale);
        // Moves a corner towards the centre by the margin on both axes. An image 116 wide at (200,
        // 100) has its centre at (258, 158), so its corner at (200, 100) moves to (216, 116) and
        // the one at (316, 216) to (300, 200). Taking the signs from the centre keeps this right
        // after quarter turns, when the symbol's top left may lie at any corner of the square.
        const auto inward = [&](Vector2D corner) {
            return corner +
                   Vector2D(std::copysign(inset, centre.x - corner.x), std::copysign(inset, centre.y - corner.y));
        };
        corners = {inward(topLeftCorner), inward(topRight), inward(bottomRight), inward(bottomLeft)};
    }

    // The reference is good only as long as this object lives.
    [[nodiscard]] const Matrix<uint8_t>& frame() const { return scene.pixels(); }
};

TEST(BarcodeRecognizerApi, ReadsAGeneratedCodeWithAndWithoutTrackerUntilItIsGone) {
    const ImageRecord code = qrImage(kLink);
    ASSERT_TRUE(code);
    const SceneRenderer blank(kWidth, kHeight);
    for (const int useTracker : {0, 1}) {
        // One recognizer sees all three positions and then the blank frame, so with the tracker
        // on, the code jumps between frames and must still be found where it is now.
        const Recognizer recognizer = recognizerFor(kWidth, kHeight, useTracker);
        ASSERT_TRUE(recognizer);
        // No frame yet is not an error: the count is 0, whereas a null handle gives -1.
        EXPECT_EQ(kelm_vision_barcode_recognizer_object_count(recognizer.get()), 0) << "before the first frame";
        for (const Point2D topLeft : {Point2D(240, 160), Point2D(40, 300), Point2D(450, 20)}) {
            SCOPED_TRACE(testing::Message() << "tracker " << useTracker << ", at " << topLeft.x << ", " << topLeft.y);
            const PastedCode pasted(*code, topLeft, 1);
            EXPECT_EQ(read(recognizer.get(), pasted.frame()), (Reading{1, {kLink}, {"QR"}}));
        }
        // A blank frame counts as processed and clears the earlier result, with the tracker as
        // well.
        EXPECT_EQ(read(recognizer.get(), blank.pixels()), (Reading{0, {}, {}}));
    }
}

TEST(BarcodeRecognizerApi, ReadsEachDetectionModeOnlyItsOwnKind) {
    const ImageRecord code = qrImage(kLink);
    const PastedCode pasted(*code, {200, 100}, 1);
    // The linear mode must not report the QR code. The value 7 is none of the named modes and
    // still reads it.
    const std::pair<int, int> kExpected[] = {
        {KELM_DETECT_ALL, 1}, {KELM_DETECT_QR, 1}, {KELM_DETECT_LINEAR, 0}, {7, 1}};
    for (const auto& [mode, count] : kExpected) {
        const Recognizer recognizer = recognizerFor(kWidth, kHeight, 0, mode);
        EXPECT_EQ(read(recognizer.get(), pasted.frame()).count, count) << "mode " << mode;
    }
}

TEST(BarcodeRecognizerApi, RectangleLiesOnThePastedCornersInTheirOrder) {
    const ImageRecord code = qrImage("kelm");
    ASSERT_TRUE(code);
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    // Symbols a quarter and a half of the frame wide: projected from the plane z = 0, the first would come out a third
    // as wide as the frame, and the second as wide.
    const struct {
        // "kelm" fits version 1, whose 21 modules are 84 pixels wide: 168 at scale 2 and 336 at
        // scale 4. With its margin, the larger image is 464 pixels high, so it has to start within
        // 16 pixels of the frame's top.
        int scale;
        Point2D topLeft;
        int quarterTurns;
    } kPlacements[] = {{2, {100, 120}, 0}, {2, {300, 200}, 1}, {2, {60, 20}, 2},
                       {2, {380, 10}, 3},  {4, {150, 10}, 0},  {4, {170, 8}, 3}};
    for (const auto& [scale, topLeft, quarterTurns] : kPlacements) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << ", turned " << quarterTurns << " times");
        const PastedCode pasted(*code, topLeft, scale, quarterTurns);
        ASSERT_EQ(read(recognizer.get(), pasted.frame()).count, 1);

        std::array<float, 8> corners{};
        ASSERT_EQ(kelm_vision_barcode_recognizer_rectangle(recognizer.get(), 0, corners.data()), 0);
        for (int i = 0; i < 4; ++i) {
            // Both axes are scaled by the width, as the unit is the same for x and y. The bottom
            // edge of the frame is therefore at y = 240 / 640 = 0.375, not 0.5.
            const Vector2D pixel(corners[2 * i] * kWidth + kWidth / 2.0f, corners[2 * i + 1] * kWidth + kHeight / 2.0f);
            // The order follows the symbol and not the frame: after a half turn, corner 0 is the
            // one at the lower right of the picture. A list that always started at the frame's top
            // left would fail here.
            EXPECT_THAT(pixel, IsNear(pasted.corners[i], pasted.modulePixels)) << "corner " << i;
        }
    }
}

TEST(BarcodeRecognizerApi, TransformMatrixTakesTheCodesPlaneToItsCentre) {
    const ImageRecord code = qrImage(kLink);
    const PastedCode pasted(*code, {300, 200}, 1);
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    ASSERT_EQ(read(recognizer.get(), pasted.frame()).count, 1);

    // The matrix comes column by column, so m[8] to m[11] is the third column and m[12] to m[15]
    // the fourth.
    std::array<float, 16> m{};
    ASSERT_EQ(kelm_vision_barcode_recognizer_transform_matrix(recognizer.get(), 0, m.data()), 0);
    // The code's centre is the point (0, 0, 1) of its own space, and multiplying it by the matrix
    // adds the third and fourth columns. Dividing by the depth z then projects it into the frame.
    const float z = m[10] + m[14];
    const Vector2D centre(((m[8] + m[12]) / z) * kWidth + kWidth / 2.0f,
                          ((m[9] + m[13]) / z) * kWidth + kHeight / 2.0f);
    // The code is pasted without tilt, so its projected centre is the midpoint of two opposite
    // corners.
    EXPECT_THAT(centre, IsNear((pasted.corners[0] + pasted.corners[2]) / 2, kModulePixels));
}

TEST(BarcodeObject, RectangleProjectsThePlaneAtUnitDepthAndRefusesWhatIsNotInFront) {
    const auto rectangleOf = [](const Matrix4x4& matrix, float aspect) {
        BarcodeProperties properties;
        properties.aspect = aspect;
        return BarcodeObject(0, matrix, properties).rectangle();
    };
    // The code is one unit wide and lies in the plane z = 1, so with the identity its corners
    // project to plus and minus 0.5.
    EXPECT_THAT(rectangleOf(Matrix4x4::identity(), 1),
                testing::Optional(ElementsAre(-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f)));

    // Twice as far, and a code twice as high as wide.
    Matrix4x4 farther = Matrix4x4::identity();
    // Element (2, 3) shifts along z, which makes the depth 1 + 1 = 2. The corner at x = 0.5 comes
    // to 0.25, and the one at y = 2 / 2 = 1 comes to 0.5.
    farther(2, 3) = 1;
    EXPECT_THAT(rectangleOf(farther, 2),
                testing::Optional(ElementsAre(-0.25f, -0.5f, 0.25f, -0.5f, 0.25f, 0.5f, -0.25f, 0.5f)));

    Matrix4x4 onTheCamera = Matrix4x4::identity();
    // The depth is 1 - 1 = 0 at every corner, so there is nothing to divide by.
    onTheCamera(2, 3) = -1;
    Matrix4x4 tilted = Matrix4x4::identity();
    // The depth is 4x + 1 - 2.5: 0.5 at the right-hand corners, but -3.5 at the left-hand ones.
    // One corner behind the camera is enough for a refusal, although dividing by its depth would
    // still give finite numbers.
    tilted(2, 0) = 4;  // The left-hand corners lie behind the camera.
    tilted(2, 3) = -2.5f;
    Matrix4x4 infinite = Matrix4x4::identity();
    // Here the depth is fine, but x is infinite.
    infinite(0, 3) = std::numeric_limits<float>::infinity();
    for (const Matrix4x4& matrix : {onTheCamera, tilted, infinite})
        EXPECT_FALSE(rectangleOf(matrix, 1)) << testing::PrintToString(matrix);
    // An aspect that is zero, negative or not a number describes no rectangle, even under a valid
    // matrix.
    EXPECT_FALSE(rectangleOf(Matrix4x4::identity(), 0));
    EXPECT_FALSE(rectangleOf(Matrix4x4::identity(), -1));
    EXPECT_FALSE(rectangleOf(Matrix4x4::identity(), std::numeric_limits<float>::quiet_NaN()));
}

TEST(BarcodeObject, NamesEveryTypeCode) {
    const auto objectOfType = [](int code) {
        BarcodeProperties properties;
        properties.type = static_cast<BarcodeType>(code);
        return BarcodeObject(0, {}, properties);
    };
    // The position in the table is the type code, so the order matters. The last two entries stand
    // for codes past the known ones, 9 and 10.
    const char* kNames[] = {"None",   "QR",     "EAN8",    "EAN13", "UPCA", "UPCE",
                            "CODE25", "CODE39", "CODE128", "None",  "None"};
    for (int code = 0; code < std::ssize(kNames); ++code) {
        EXPECT_STREQ(objectOfType(code).typeName(), kNames[code]);
    }
    EXPECT_STREQ(objectOfType(-1).typeName(), "None");
}

TEST(BarcodeRecognizerApi, TakesFrameSizesWithinTheEnginesLimitsAndKeepsTheLastOne) {
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    // Widths from 7 to 2560 and heights from 7 to 1920 are taken; the rows try both ends and the
    // values just outside. UINT32_MAX would be -1 as a signed number and must not slip under the
    // upper limit. The last row has to stay last, because it restores the size of the frame read
    // below.
    const struct {
        uint32_t width, height;
        int32_t result;
    } kCases[] = {{7, 7, 0},  {2560, 1920, 0}, {6, 480, -1},        {640, 1921, -1},     {2561, 7, -1},
                  {7, 6, -1}, {0, 0, -1},      {UINT32_MAX, 7, -1}, {7, UINT32_MAX, -1}, {640, 480, 0}};
    for (const auto& [width, height, result] : kCases) {
        EXPECT_EQ(kelm_vision_barcode_recognizer_set_frame_size(recognizer.get(), width, height), result)
            << width << " x " << height;
    }

    // Frames still have the last size that was taken.
    const ImageRecord code = qrImage(kLink);
    const PastedCode pasted(*code, {100, 100}, 1);
    // Processing gets only a pointer to the pixels, so the size set beforehand decides how they
    // are read. Had the refused 6 × 6 replaced it, the code could not be found.
    ASSERT_EQ(kelm_vision_barcode_recognizer_set_frame_size(recognizer.get(), 6, 6), -1);
    EXPECT_EQ(read(recognizer.get(), pasted.frame()), (Reading{1, {kLink}, {"QR"}}));
}

TEST(BarcodeRecognizerApi, RegionReadsBackAsItWasSetInPixels) {
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    std::array<float, 4> region{};
    EXPECT_EQ(kelm_vision_barcode_recognizer_get_roi(recognizer.get(), region.data()), -1) << "none set yet";

    // Regions are left, top, right and bottom in pixels. The small tolerance allows for rounding
    // on the way into the engine and back.
    for (const std::array<float, 4>& set : {std::array<float, 4>{0, 0, 640, 480}, {101, 37, 433, 402}, {5, 6, 7, 8}}) {
        ASSERT_EQ(kelm_vision_barcode_recognizer_set_roi(recognizer.get(), set.data()), 0);
        ASSERT_EQ(kelm_vision_barcode_recognizer_get_roi(recognizer.get(), region.data()), 0);
        EXPECT_THAT(region, IsNear(set, 0.01));
    }

    // Far outside the frame, but within the engine's 16-bit pixel positions.
    const std::array<float, 4> huge = {-1e9f, -1e9f, 1e9f, 1e9f};
    ASSERT_EQ(kelm_vision_barcode_recognizer_set_roi(recognizer.get(), huge.data()), 0);
    ASSERT_EQ(kelm_vision_barcode_recognizer_get_roi(recognizer.get(), region.data()), 0);
    EXPECT_THAT(region, IsNear({-32768, -32768, 32767, 32767}, 0.05));

    // An inverted region brings back the whole frame, so there is none to read.
    const std::array<float, 4> inverted = {400, 300, 100, 50};
    // Setting it succeeds, unlike a region with a value that is not finite. The region set before
    // is dropped all the same, so the next call finds none.
    EXPECT_EQ(kelm_vision_barcode_recognizer_set_roi(recognizer.get(), inverted.data()), 0);
    EXPECT_EQ(kelm_vision_barcode_recognizer_get_roi(recognizer.get(), region.data()), -1);
}

TEST(BarcodeRecognizerApi, RefusesRegionsThatAreNotFiniteAndKeepsTheOldOne) {
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    const std::array<float, 4> region = {10, 20, 30, 40};
    ASSERT_EQ(kelm_vision_barcode_recognizer_set_roi(recognizer.get(), region.data()), 0);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), kInfinity, -kInfinity}) {
        for (int i = 0; i < 4; ++i) {
            // Starts from the good region each time, so that exactly one coordinate is bad: three
            // values at four positions make twelve refusals.
            std::array<float, 4> refused = region;
            refused[i] = bad;
            EXPECT_EQ(kelm_vision_barcode_recognizer_set_roi(recognizer.get(), refused.data()), -1)
                << bad << " at " << i;
        }
    }
    std::array<float, 4> kept{};
    ASSERT_EQ(kelm_vision_barcode_recognizer_get_roi(recognizer.get(), kept.data()), 0);
    EXPECT_THAT(kept, IsNear(region, 0.01));
}

TEST(BarcodeRecognizerApi, AFailedFrameKeepsTheResultsOfTheFrameBefore) {
    const ImageRecord code = qrImage(kLink);
    const PastedCode pasted(*code, {100, 100}, 1);
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    ASSERT_EQ(read(recognizer.get(), pasted.frame()).count, 1);

    // Capturing starts after the good frame, so the log holds just what the two failing calls
    // write.
    const LogCapture log;
    EXPECT_EQ(kelm_vision_barcode_recognizer_process(recognizer.get(), nullptr), -1);
    EXPECT_EQ(kelm_vision_barcode_recognizer_process(nullptr, pasted.frame().data()), -1);
    EXPECT_THAT(log.errors(), Each("BarcodeRecognizer or image data is NULL\n"));
    // The matcher above also accepts an empty list, so the count is what proves that both calls
    // logged an error.
    EXPECT_EQ(log.errors().size(), 2u);
    for (const LogLine& line : log.lines()) {
        EXPECT_THAT(line.prefix, testing::StartsWith("kelm: "));
        EXPECT_THAT(line.prefix, testing::HasSubstr("kelm_vision_barcode_recognizer_process"));
    }

    // The results belong to the last frame that was processed. A failed call must neither clear
    // them nor free the text.
    EXPECT_EQ(kelm_vision_barcode_recognizer_object_count(recognizer.get()), 1);
    EXPECT_STREQ(kelm_vision_barcode_recognizer_object_text(recognizer.get(), 0), kLink);
}

TEST(BarcodeRecognizerApi, FailsBeforeAFrameSizeIsSet) {
    // Made directly, because recognizerFor would set a frame size.
    const Recognizer recognizer(kelm_vision_barcode_recognizer_init(0, 0));
    ASSERT_TRUE(recognizer);
    const SceneRenderer blank(kWidth, kHeight);
    // Serves twice: as a valid region that is still refused for want of a frame size, and as a
    // pattern that shows whether the getters write on failure.
    std::array<float, 4> region = {1, 2, 3, 4};
    EXPECT_EQ(kelm_vision_barcode_recognizer_process(recognizer.get(), blank.pixels().data()), -1);
    EXPECT_EQ(kelm_vision_barcode_recognizer_object_count(recognizer.get()), 0);
    EXPECT_EQ(kelm_vision_barcode_recognizer_set_roi(recognizer.get(), region.data()), -1);
    EXPECT_EQ(kelm_vision_barcode_recognizer_get_roi(recognizer.get(), region.data()), -1);
    EXPECT_EQ(kelm_vision_barcode_recognizer_get_suggested_roi(recognizer.get(), region.data()), -1);
    EXPECT_THAT(region, ElementsAre(1, 2, 3, 4));
}

TEST(BarcodeRecognizerHandle, TakesAFieldOfViewAndTellsHowFarTheViewMoved) {
    BarcodeRecognizer recognizer;
    ASSERT_TRUE(recognizer.create(false, 0));
    ASSERT_TRUE(recognizer.setFrameSize(kWidth, kHeight));
    EXPECT_TRUE(recognizer.setCameraFOV(60));
    EXPECT_FALSE(recognizer.setCameraFOV(180));
    EXPECT_EQ(recognizer.getViewShift(), std::nullopt) << "before the first frame";

    // The motion is measured on an eighth of the frame's width, to half a pixel there.
    const LatticeNoise texture(32);
    // A shift needs two frames. The second shows the same texture moved by 32 pixels on each axis.
    ASSERT_TRUE(recognizer.process(texture.image({kWidth, kHeight})->bytes()));
    ASSERT_TRUE(recognizer.process(texture.image({kWidth, kHeight}, {32, -32})->bytes()));
    const std::optional<Vector2D> shift = recognizer.getViewShift();
    ASSERT_TRUE(shift);
    // The shift is in units of the frame's width on both axes: 32 / 640 = 0.05. Half a pixel at an
    // eighth of the size is 4 pixels here, hence the tolerance.
    EXPECT_THAT(*shift, IsNear(Vector2D(32, -32) / kWidth, 4.0 / kWidth));

    // The first reset drops the implementation and the second finds none to drop. From then on,
    // setters fail and getters give nothing until create is called again.
    EXPECT_TRUE(recognizer.reset());
    EXPECT_FALSE(recognizer.reset());
    EXPECT_FALSE(recognizer.setCameraFOV(60));
    EXPECT_EQ(recognizer.getViewShift(), std::nullopt);
    EXPECT_FALSE(recognizer.setFrameSize(kWidth, kHeight));
    EXPECT_TRUE(recognizer.create(false, 0)) << "a reset handle takes a new implementation";
}

/// Every way to call the recognizer wrongly gives the failure value and writes nothing.
TEST(BarcodeRecognizerApi, RefusesNullHandlesNullOutputsAndBadIndices) {
    const ImageRecord code = qrImage(kLink);
    const PastedCode pasted(*code, {100, 100}, 1);
    const Recognizer recognizer = recognizerFor(kWidth, kHeight);
    ASSERT_EQ(read(recognizer.get(), pasted.frame()).count, 1);
    // Borrowed for the calls below; `recognizer` still owns the handle.
    kelm_barcode_recognizer* const live = recognizer.get();

    // A whole number that a float holds exactly, so comparing with == is reliable.
    constexpr float kUntouched = 12345;
    // Sixteen floats hold the largest output, the matrix. The shorter outputs share the array, and
    // all of it is checked after every call.
    std::array<float, 16> out{};
    const auto untouched = [&] { return std::all_of(out.begin(), out.end(), [](float v) { return v == kUntouched; }); };
    const std::array<float, 4> region = {0, 0, 100, 100};

    // One code was found, so index 1 is the first one out of range, and the extreme indices would
    // overflow if they were multiplied before being checked. In "suggested after a result" the
    // arguments are all valid: it is the result already found that makes the call fail.
    const struct {
        const char* call;
        std::function<int32_t()> result;
        int32_t failure;
    } kCases[] = {
        {"set size of null", [&] { return kelm_vision_barcode_recognizer_set_frame_size(nullptr, 640, 480); }, -1},
        {"set region of null", [&] { return kelm_vision_barcode_recognizer_set_roi(nullptr, region.data()); }, -1},
        {"set null region", [&] { return kelm_vision_barcode_recognizer_set_roi(live, nullptr); }, -1},
        {"get region of null", [&] { return kelm_vision_barcode_recognizer_get_roi(nullptr, out.data()); }, -1},
        {"get null region", [&] { return kelm_vision_barcode_recognizer_get_roi(live, nullptr); }, -1},
        {"suggested of null", [&] { return kelm_vision_barcode_recognizer_get_suggested_roi(nullptr, out.data()); },
         -1},
        {"null suggested", [&] { return kelm_vision_barcode_recognizer_get_suggested_roi(live, nullptr); }, -1},
        {"suggested after a result", [&] { return kelm_vision_barcode_recognizer_get_suggested_roi(live, out.data()); },
         -1},
        {"count of null", [&] { return kelm_vision_barcode_recognizer_object_count(nullptr); }, -1},
        {"matrix of null", [&] { return kelm_vision_barcode_recognizer_transform_matrix(nullptr, 0, out.data()); }, -1},
        {"null matrix", [&] { return kelm_vision_barcode_recognizer_transform_matrix(live, 0, nullptr); }, -1},
        {"matrix at -1", [&] { return kelm_vision_barcode_recognizer_transform_matrix(live, -1, out.data()); }, -1},
        {"matrix at count", [&] { return kelm_vision_barcode_recognizer_transform_matrix(live, 1, out.data()); }, -1},
        {"matrix at 10", [&] { return kelm_vision_barcode_recognizer_transform_matrix(live, 10, out.data()); }, -1},
        {"matrix at most", [&] { return kelm_vision_barcode_recognizer_transform_matrix(live, INT32_MAX, out.data()); },
         -1},
        {"rectangle of null", [&] { return kelm_vision_barcode_recognizer_rectangle(nullptr, 0, out.data()); }, -1},
        {"null rectangle", [&] { return kelm_vision_barcode_recognizer_rectangle(live, 0, nullptr); }, -1},
        {"rectangle at -1", [&] { return kelm_vision_barcode_recognizer_rectangle(live, -1, out.data()); }, -1},
        {"rectangle at count", [&] { return kelm_vision_barcode_recognizer_rectangle(live, 1, out.data()); }, -1},
        {"rectangle at least", [&] { return kelm_vision_barcode_recognizer_rectangle(live, INT32_MIN, out.data()); },
         -1},
    };
    for (const auto& [call, result, failure] : kCases) {
        // Filled again before each call, so that a write is blamed on the call that made it.
        out.fill(kUntouched);
        EXPECT_EQ(result(), failure) << call;
        EXPECT_TRUE(untouched()) << call;
    }

    // A bad index gives a null pointer here, not an empty string or "None", so callers can tell it
    // from a real answer.
    for (const int32_t index : {-1, 1, 10, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(kelm_vision_barcode_recognizer_object_text(live, index), nullptr) << index;
        EXPECT_EQ(kelm_vision_barcode_recognizer_object_type(live, index), nullptr) << index;
    }
    EXPECT_EQ(kelm_vision_barcode_recognizer_object_text(nullptr, 0), nullptr);
    EXPECT_EQ(kelm_vision_barcode_recognizer_object_type(nullptr, 0), nullptr);
    kelm_vision_barcode_recognizer_release(nullptr);

    // Nothing of that disturbed the result.
    EXPECT_EQ(kelm_vision_barcode_recognizer_object_count(live), 1);
    EXPECT_STREQ(kelm_vision_barcode_recognizer_object_text(live, 0), kLink);
}

}  // namespace
}  // namespace kelm
