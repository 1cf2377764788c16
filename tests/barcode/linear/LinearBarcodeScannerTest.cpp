#include "barcode/linear/LinearBarcodeScanner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "barcode/linear/Code128Symbology.h"
#include "barcode/linear/EdgeTracer.h"
#include "barcode/linear/RunCollector.h"
#include "core/ThreadPool.h"
#include "support/Geometry.h"
#include "support/LinearSamples.h"
#include "support/LinearSymbologies.h"
#include "support/SceneRenderer.h"

namespace {

// While asked to, counts the allocations of every thread but the one that asks.
std::atomic<bool> gCountsOtherThreads = false;
std::atomic<int> gOtherThreadsAllocations = 0;
thread_local bool tAsksForCount = false;

}  // namespace

// These take memory from malloc, and the forms of delete below give it back there. The sanitizers supply the other
// forms, and check that all memory goes back the way it came.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCountsOtherThreads.load(std::memory_order_relaxed) && !tAsksForCount) ++gOtherThreadsAllocations;
    return std::malloc(std::max<std::size_t>(size, 1));
}

void* operator new(std::size_t size) {
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

// Not inlined, where the compiler would take the pointer for one of its own operator new.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace kelm {
namespace {

using namespace linear;
using namespace test;
using Corners = LinearBarcodeScanner::Corners;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const LinearSample& kEan8 = kLinearSamples[0];
constexpr const LinearSample& kEan13 = kLinearSamples[1];
constexpr const LinearSample& kCode25 = kLinearSamples[4];
constexpr const LinearSample& kCode128 = kLinearSamples[7];

Matrix<uint8_t> barsOf(const LinearSample& sample) {
    return modulesOf({sample.modules});
}

/// The bars of a symbol drawn by our symbology, a pixel to a module, without the quiet zones.
Matrix<uint8_t> barsOf(BarcodeType type, std::string text) {
    LinearText record = {type, std::move(text)};
    std::vector<uint8_t> row(symbologyOf(type).moduleCount(record.text.size()));
    EXPECT_TRUE(symbologyOf(type).drawBars(record, row));
    const auto first = std::find(row.begin(), row.end(), 0);
    const auto last = std::find(row.rbegin(), row.rend(), 0).base();
    return planeOf(1, static_cast<int>(last - first), [&](int, int x) { return first[x]; });
}

Corners boxOf(float left, float top, float right, float bottom) {
    return {{{left, bottom}, {left, top}, {right, top}, {right, bottom}}};
}

Corners wholeOf(MatrixView<uint8_t> image) {
    return boxOf(0, 0, static_cast<float>(image.cols()), static_cast<float>(image.rows()));
}

std::string textIn(MatrixView<uint8_t> image, Corners window) {
    LinearBarcodeScanner scanner;
    return scanner.scan(image, window) ? scanner.text() : "";
}

std::string textIn(MatrixView<uint8_t> image) {
    return textIn(image, wholeOf(image));
}

void expectNear(const Corners& actual, const Corners& expected, float tolerance) {
    for (size_t i = 0; i < 4; ++i) EXPECT_THAT(actual[i], IsNear(expected[i], tolerance)) << "corner " << i;
}

std::vector<int> runsAlong(MatrixView<uint8_t> image, LinePath path, int leastRunsToJump = 6) {
    ScanLine line;
    collectRuns(image, path, leastRunsToJump, line);
    return {line.runs().begin(), line.runs().end()};
}

/// Eight bars, 2 wide and 2 apart from column 14 on, that lean to the left by `lean` columns in rows 1 to 21. From the
/// fourth on they begin only in row 2, and so row 1 leaves them.
Matrix<uint8_t> leaningBars(int lean) {
    return planeOf(24, 100, [=](int y, int x) {
        const int along = x - 14 + (y - 1) * lean / 20;
        const bool inside = y >= (along < 12 ? 1 : 2) && y <= 21 && along >= 0 && along < 32;
        return inside && along % 4 < 2 ? 0 : 255;
    });
}

TEST(EdgeTracer, FollowsASlantedBarToItsEnds) {
    const Matrix<uint8_t> image = modulesOf({"........",  //
                                             ".##.....",  //
                                             "..###...",  //
                                             "....#...",  //
                                             "...###..",  //
                                             "...#.#.."});
    EXPECT_EQ(traceEdge(image, {4, 3}, -1), Point2D(2, 1));
    EXPECT_EQ(traceEdge(image, {2, 1}, 1), Point2D(3, 5));
    EXPECT_EQ(traceEdge(image, {8, 3}, 1), Point2D(8, 3));
}

TEST(RunCollector, ReadsBothWaysAndIgnoresChangesAtTheBorder) {
    const Matrix<uint8_t> image = modulesOf({"..........", "#..###.##.", ".........."});
    EXPECT_THAT(runsAlong(image, {{0, 1}, 1, 9}), ElementsAre(1, 2, 3, 1, 3));
    EXPECT_THAT(runsAlong(image, {{9, 1}, -1, 9}), ElementsAre(1, 2, 1, 3, 3));
    EXPECT_THAT(runsAlong(image, {{2, 1}, 1, 20}), ElementsAre(1, 3, 1, 16));
    for (const LinePath path : {LinePath{{0, 0}, 1, 9}, LinePath{{0, 2}, 1, 9}, LinePath{{0, 1}, 1, 1},
                                LinePath{{-1, 1}, 1, 9}, LinePath{{8, 1}, 1, 9}, LinePath{{10, 1}, -1, 9}}) {
        EXPECT_THAT(runsAlong(image, path), IsEmpty());
    }
}

TEST(RunCollector, AbandonsALineOfTooManyRuns) {
    const Matrix<uint8_t> stripes = planeOf(3, 600, [](int, int x) { return x % 2; });
    EXPECT_EQ(runsAlong(stripes, {{0, 1}, 1, 512}).size(), 512U);
    EXPECT_THAT(runsAlong(stripes, {{0, 1}, 1, 513}), IsEmpty());
}

TEST(RunCollector, JumpsAlongABarThatLeansEnough) {
    const LinePath path = {{0, 1}, 1, 99};
    EXPECT_THAT(runsAlong(leaningBars(9), path), ElementsAre(14, 2, 2, 2, 2, 2, 76));
    EXPECT_THAT(runsAlong(leaningBars(10), path, 7), ElementsAre(14, 2, 2, 2, 2, 2, 76));

    ScanLine line;
    collectRuns(leaningBars(10), path, 6, line);
    EXPECT_EQ(line.runCount, 17);
    EXPECT_EQ(line.pixelAt(19), Point2D(19, 1));
    EXPECT_EQ(line.pixelAt(20), Point2D(10, 21));

    line.reverse();
    EXPECT_EQ(line.origin, Point2D(99, 21));
    EXPECT_EQ(line.pixelAt(89), Point2D(10, 21));
    EXPECT_EQ(line.pixelAt(90), Point2D(19, 1));
}

/// The runs along a straight path, pixel by pixel: what `collectRuns` finds when it makes no jump.
std::vector<int> plainRuns(MatrixView<uint8_t> image, LinePath path) {
    const int last =
        std::min(path.length - 1, path.direction > 0 ? image.cols() - 2 - path.origin.x : path.origin.x - 1);
    const int row = path.origin.y;
    if (last < 1 || row < 1 || row > image.rows() - 2) return {};
    const auto pixel = [&](int position) { return image(row, path.origin.x + path.direction * position); };

    std::vector<int> runs;
    int start = 0;
    for (int position = 1; position <= last; ++position) {
        if (pixel(position) == pixel(position - 1)) continue;
        runs.push_back(position - start);
        start = position;
    }
    runs.push_back(path.length + 1 - start);
    return runs.size() <= ScanLine::kMaxRuns ? runs : std::vector<int>();
}

/// Random runs in rows of 700 pixels, and rows that change at every pixel.
std::array<Matrix<uint8_t>, 2> clutterAndStripes() {
    TestRandom random;
    int colour = 0;
    int left = 0;
    Matrix<uint8_t> clutter = planeOf(8, 700, [&](int, int x) {
        if (x == 0 || --left <= 0) {
            colour ^= 255;
            left = random.integer(1, 7);
        }
        return colour;
    });
    return {std::move(clutter), planeOf(3, 600, [](int, int x) { return x % 2 * 255; })};
}

/// The image and a view of a transposed copy that shows the same pixels, whose rows are not adjacent in memory.
struct BothLayouts {
    explicit BothLayouts(const Matrix<uint8_t>& image)
        : rows(image), copy(planeOf(image.cols(), image.rows(), [&](int y, int x) { return image(x, y); })) {}

    const Matrix<uint8_t>& rows;
    const Matrix<uint8_t> copy;
    [[nodiscard]] MatrixView<uint8_t> columns() const { return copy.transposed(); }
};

LinePath randomPath(TestRandom& random, MatrixView<uint8_t> image, int trial) {
    return {{random.integer(0, image.cols() - 1), random.integer(1, image.rows() - 2)},
            trial % 2 == 0 ? 1 : -1,
            random.integer(0, image.cols())};
}

/// Rows of adjacent pixels are read sixteen at a time, and columns eight at a time.
TEST(RunCollector, FindsTheRunsOfAPlainReadingPixelByPixel) {
    constexpr int kNoJumps = std::numeric_limits<int>::max();
    TestRandom random;
    for (const Matrix<uint8_t>& image : clutterAndStripes()) {
        const BothLayouts layouts(image);
        for (int trial = 0; trial < 200; ++trial) {
            const LinePath path = randomPath(random, image, trial);
            SCOPED_TRACE(testing::Message() << "from (" << path.origin.x << ", " << path.origin.y << ") by "
                                            << path.length * path.direction);
            const std::vector<int> expected = plainRuns(image, path);
            ASSERT_EQ(runsAlong(layouts.rows, path, kNoJumps), expected);
            ASSERT_EQ(runsAlong(layouts.columns(), path, kNoJumps), expected);
        }
    }
}

TEST(RunCollector, JumpsAlikeInRowsAndColumns) {
    TestRandom random;
    const Matrix<uint8_t> image = leaningBars(10);
    const BothLayouts layouts(image);
    for (int trial = 0; trial < 100; ++trial) {
        const LinePath path = randomPath(random, image, trial);
        ScanLine inRows;
        ScanLine inColumns;
        collectRuns(layouts.rows, path, 6, inRows);
        collectRuns(layouts.columns(), path, 6, inColumns);
        ASSERT_THAT(inRows.runs(), testing::ElementsAreArray(inColumns.runs()));
        for (int i = 0; i < inRows.runCount; ++i) EXPECT_EQ(inRows.jumps[i], inColumns.jumps[i]) << "after run " << i;
    }
}

TEST(ScanLine, GivesTheSymbolPointsFromLeftToRight) {
    ScanLine line = {.origin = {0, 7}, .runCount = 10, .lengths = {10, 2, 2, 4, 2, 6, 2, 2, 20, 5}, .jumps = {}};
    EXPECT_EQ(line.symbolPoints({10, 30}), (SymbolPoints{{10, 7}, {14, 7}, {20, 7}, {29, 7}}));
    line.reverse();
    EXPECT_EQ(line.symbolPoints({25, 45}), (SymbolPoints{{10, 7}, {17, 7}, {25, 7}, {29, 7}}));
}

TEST(LinearBarcodeScanner, ReadsEveryTypeAtEveryRightAngleAndGivesItsCorners) {
    LinearBarcodeScanner scanner;
    for (const LinearSample& sample : kLinearSamples) {
        for (int variant = 0; variant < 12; ++variant) {
            const int scale = variant / 4 + 1;
            const int turns = variant % 4;
            SCOPED_TRACE(testing::Message() << sample.text << " at " << scale << " pixels, turned " << turns);
            const Matrix<uint8_t> bars = barsOf(sample);
            const int length = bars.cols() * scale + 60;
            SceneRenderer scene(turns % 2 == 0 ? length : 80, turns % 2 == 0 ? 80 : length);
            Corners drawn = scene.drawExact(bars, {30, 30}, {scale, 20}, turns);
            std::rotate(drawn.rbegin(), drawn.rbegin() + turns, drawn.rend());

            Corners corners = wholeOf(scene.pixels());
            ASSERT_TRUE(scanner.scan(scene.pixels(), corners));
            EXPECT_EQ(scanner.text(), sample.text);
            EXPECT_EQ(scanner.type(), sample.type);
            // At one pixel to a module, the end of an EAN or UPC symbol is taken to be its last bar but one.
            expectNear(corners, drawn, scale == 1 ? 3 : 1);
        }
    }
}

TEST(LinearBarcodeScanner, ReadsLightBarsOnDark) {
    SceneRenderer scene(240, 60, 0);
    scene.setInk({.dark = 255, .light = 0});
    scene.drawExact(barsOf(kEan13), {20, 10}, {2, 40});
    EXPECT_EQ(textIn(scene.pixels()), kEan13.text);
}

TEST(LinearBarcodeScanner, FollowsASymbolThatNoStraightLineCrosses) {
    for (const float rotation : {30.0f, -35.0f, 145.0f}) {
        SCOPED_TRACE(rotation);
        SceneRenderer scene(480, 400);
        Corners drawn = scene.draw(barsOf(kEan13), Placement{{240, 200}, 380, 150, rotation}.corners());
        scene.threshold();
        if (rotation > 90) std::rotate(drawn.begin(), drawn.begin() + 2, drawn.end());

        LinearBarcodeScanner scanner;
        Corners corners = wholeOf(scene.pixels());
        ASSERT_TRUE(scanner.scan(scene.pixels(), corners));
        EXPECT_EQ(scanner.text(), kEan13.text);
        expectNear(corners, drawn, 6);
    }
}

TEST(LinearBarcodeScanner, ReadsNoPartOfASymbolThatItsRowsCrossSlantwise) {
    // Rows that cross these short bars slantwise enter and leave them through their ends, and the light above and below
    // the symbol passed for quiet zones: three rows agreed on part of each as interleaved 2 of 5 ("21", "6870", "44"
    // and "0") before any column was read.
    const struct {
        BarcodeType type;
        const char* text;
        float rotation;
        float barsPerLength;
    } cases[] = {{BarcodeType::Code25, "2119", 234.5f, 0.576f},
                 {BarcodeType::Code25, "68705975", 45.6f, 0.698f},
                 {BarcodeType::Ean13, "2220556013325", 235.6f, 0.412f},
                 {BarcodeType::Ean13, "9297900829331", 240.0f, 0.472f}};
    for (const auto& [type, text, rotation, barsPerLength] : cases) {
        SCOPED_TRACE(text);
        const Matrix<uint8_t> bars = barsOf(type, text);
        const float length = 3.0f * static_cast<float>(bars.cols());
        const float height = barsPerLength * length;
        // Framed closely, as a picture of one code is.
        const float c = std::abs(std::cos(toRadians(rotation)));
        const float s = std::abs(std::sin(toRadians(rotation)));
        const int width = static_cast<int>(length * c + height * s) + 40;
        const int frameHeight = static_cast<int>(length * s + height * c) + 40;
        SceneRenderer scene(width, frameHeight);
        scene.draw(bars, Placement{{width / 2.0f, frameHeight / 2.0f}, length, height, rotation}.corners());
        scene.threshold();
        EXPECT_EQ(textIn(scene.pixels()), text);
    }
}

TEST(LinearBarcodeScanner, NeedsTwoRowsAmongThoseItReads) {
    // The rows read in a frame 216 high are 107, 104, … 56 and 108, 111, … 159.
    const struct {
        int top;
        int height;
        bool reads;
    } cases[] = {{107, 2, true}, {108, 3, false}, {56, 4, true}, {20, 39, false}, {156, 4, true}, {157, 40, false}};
    for (const auto& [top, height, reads] : cases) {
        SceneRenderer scene(200, 216);
        scene.drawExact(barsOf(kEan8), {30, top}, {2, height});
        EXPECT_EQ(textIn(scene.pixels()), reads ? kEan8.text : "") << top;
    }
}

TEST(LinearBarcodeScanner, VotesAmongTheFirstTenLinesAndPrefersTheEarlierText) {
    // Rows are read in the order 29, 30, 28, 31, 27, … and each gives two votes.
    const auto winner = [](const std::vector<std::pair<const LinearSample*, std::vector<int>>>& rowsBySample) {
        SceneRenderer scene(260, 60);
        for (const auto& [sample, rows] : rowsBySample) {
            for (const int row : rows) scene.drawExact(barsOf(*sample), {30, row}, {2, 1});
        }
        return textIn(scene.pixels());
    };
    EXPECT_EQ(winner({{&kEan8, {29, 28, 26, 25, 24, 23}}, {&kCode128, {30, 31, 27}}}), kCode128.text);
    EXPECT_EQ(winner({{&kEan8, {29, 28}}, {&kCode128, {30, 31, 32, 33}}, {&kEan13, {27}}}), kEan8.text);
}

TEST(LinearBarcodeScanner, TakesTheCornersFromALineOfTheSameTextWhenTheFirstEndsInASpeck) {
    // The first row read, 29, holds only a speck of the last bar, which is gone from rows 28 and 30. The speck has no
    // length along the bars, but the rows beyond them read the same text across the whole of that bar.
    SceneRenderer scene(200, 60);
    const SymbolCorners drawn = scene.drawExact(barsOf(kEan8), {30, 10}, {2, 40});
    Matrix<uint8_t> rows(60, 200);
    rows.copyFrom(scene.pixels());
    const int lastBar = static_cast<int>(drawn[2].x) - 2;
    for (const int y : {28, 30}) rows(y, lastBar) = rows(y, lastBar + 1) = 255;
    const Matrix<uint8_t> columns = planeOf(200, 60, [&](int y, int x) { return rows(x, y); });
    const auto swapped = [](Vector2D p) { return Vector2D(p.y, p.x); };
    const Corners drawnAcross = {swapped(drawn[2]), swapped(drawn[1]), swapped(drawn[0]), swapped(drawn[3])};

    const struct {
        const char* name;
        MatrixView<uint8_t> image;
        Corners expected;
    } cases[] = {{"rows", rows, drawn}, {"columns", columns, drawnAcross}};
    for (const auto& [name, image, expected] : cases) {
        SCOPED_TRACE(name);
        LinearBarcodeScanner scanner;
        Corners corners = wholeOf(image);
        ASSERT_TRUE(scanner.scan(image, corners));
        EXPECT_EQ(scanner.text(), kEan8.text);
        expectNear(corners, expected, 1);
    }
}

TEST(LinearBarcodeScanner, SearchesOnlyItsWindow) {
    SceneRenderer scene(440, 60);
    scene.drawExact(barsOf(kEan8), {30, 10}, {2, 40});
    scene.drawExact(barsOf(kCode128), {260, 10}, {2, 40});
    EXPECT_EQ(textIn(scene.pixels(), boxOf(0, 0, 220, 60)), kEan8.text);
    EXPECT_EQ(textIn(scene.pixels(), boxOf(220, 0, 440, 60)), kCode128.text);
    EXPECT_EQ(textIn(scene.pixels(), boxOf(100, 0, 340, 60)), "");
}

TEST(LinearBarcodeScanner, ForgetsItsResultWhenASymbolIsCut) {
    SceneRenderer scene(260, 60);
    scene.drawExact(barsOf(kCode25), {30, 10}, {2, 40});
    LinearBarcodeScanner scanner;
    Corners corners = wholeOf(scene.pixels());
    ASSERT_TRUE(scanner.scan(scene.pixels(), corners));
    EXPECT_EQ(scanner.moduleCount(), 113);

    for (int cut = 30; cut < 220; cut += 4) {
        const MatrixView<uint8_t> rest = scene.pixels().window(0, cut, 60, 260);
        corners = wholeOf(rest);
        EXPECT_FALSE(scanner.scan(rest, corners)) << cut;
        EXPECT_EQ(corners, wholeOf(rest));
    }
    EXPECT_EQ(scanner.text(), "");
    EXPECT_EQ(scanner.type(), BarcodeType::None);
}

TEST(LinearBarcodeScanner, ReadsTheLinesOfTheWidestFrameOnTheCallingThread) {
    // The recognizer takes frames of up to 2560 x 1920.
    SceneRenderer scene(2560, 1920);
    scene.drawExact(barsOf(kEan13), {1200, 900}, {2, 40});
    const uint64_t queued = ThreadPool::instance().queuedCount();
    EXPECT_EQ(textIn(scene.pixels()), kEan13.text);
    EXPECT_EQ(textIn(scene.pixels().window(0, 0, 60, 2560), boxOf(-1e5f, 0, 1e5f, 60)), "");
    EXPECT_EQ(ThreadPool::instance().queuedCount(), queued) << "a worker was woken";
}

// The workers that read the lines have no way to report memory running out: it would end the process. Lines longer
// than the widest frame are shared with them.
TEST(LinearBarcodeScanner, AllocatesNothingOnTheWorkersForALongText) {
    LinearText record = {.type = BarcodeType::Code128, .text = std::string(60, 'x')};
    const int width = 4 * Code128Symbology().moduleCount(record.text.size());
    Matrix<uint8_t> image(40, width);
    ASSERT_TRUE(Code128Symbology().draw(record, {width, image.rows()}, image.elements()));
    Corners corners = wholeOf(image);
    ASSERT_TRUE(LinearBarcodeScanner().scan(image, corners));
    if (ThreadPool::instance().workerCount() == 0) GTEST_SKIP() << "The lines are read on the calling thread.";

    LinearBarcodeScanner scanner;
    const uint64_t queued = ThreadPool::instance().queuedCount();
    tAsksForCount = true;
    gOtherThreadsAllocations = 0;
    gCountsOtherThreads = true;
    corners = wholeOf(image);
    const bool read = scanner.scan(image, corners);
    gCountsOtherThreads = false;
    tAsksForCount = false;
    EXPECT_TRUE(read);
    EXPECT_EQ(scanner.text(), record.text);
    EXPECT_GT(ThreadPool::instance().queuedCount(), queued) << "the lines were not shared";
    EXPECT_EQ(gOtherThreadsAllocations, 0);
}

TEST(LinearBarcodeScanner, FindsNothingInClutterWhateverTheWindow) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    TestRandom random;
    for (int round = 0; round < 20; ++round) {
        // Slanted stripes with gaps and specks make the lines jump about, up to the borders.
        const int slant = random.integer(-4, 4);
        const std::vector<uint8_t> stripes = random.bytes(400);
        const Matrix<uint8_t> image = planeOf(random.integer(40, 120), 200, [&](int y, int x) {
            const bool gap = (x + 3 * y) / 60 % 2 == 0;
            return (gap || stripes[(x + slant * y / 5 + 200) / 2] < 128) != (random.byte() < round);
        });
        for (const Corners& window : {wholeOf(image), boxOf(-20, -20, 260, 200), boxOf(5, 5, 1e9f, 60),
                                      boxOf(150, 90, 20, 10), boxOf(kNaN, kNaN, kNaN, -1e9f)}) {
            EXPECT_EQ(textIn(image, window), "");
        }
    }
    EXPECT_EQ(textIn({}), "");
}

}  // namespace
}  // namespace kelm
