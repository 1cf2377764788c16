// The stages of the recognizer one by one, on frames of 1280 x 720.
#include <cmath>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "Scenes.h"
#include "barcode/BarcodeLocalizingMap.h"
#include "barcode/BlockBinarizer.h"
#include "barcode/linear/LinearBarcodeScanner.h"
#include "barcode/qr/FinderSearch.h"
#include "features/Frame.h"
#include "features/descriptors/PyramidBRIEF.h"
#include "pose/calculators/CameraPoseCalculator.h"
#include "pose/prediction/PhaseCorrelator.h"

namespace kelm::bench {
namespace {

constexpr Size kSize = kFrameSizes[1];
constexpr uint8_t kMinBlockRange = 24;

/// The block means, down three levels of halving. A new frame has none cached, so making it is not timed.
void pyramid(benchmark::State& state) {
    const Stream stream = makeStream(kSize, Code::None);
    size_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ImagePtr image = stream.image(frame++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(image->getPyramidLevel(kBlockMeanLevel));
    }
}

/// The shift between two successive frames by phase correlation.
void motionPrediction(benchmark::State& state) {
    const Stream stream = makeStream(kSize, Code::None);
    PhaseCorrelator predictor;
    if (!predictor.setFrameSize(kSize)) {
        state.SkipWithError("no workspace for the frame size");
        return;
    }
    ImagePtr previous = stream.image(0);
    size_t frame = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const ImagePtr current = stream.image(frame++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(predictor.predict(previous, current));
        previous = current;
    }
}

void binarisation(benchmark::State& state) {
    const ImagePtr image = makeStream(kSize, Code::QR).image(0);
    const ImagePtr pairMeans = image->getPyramidLevel(kPairMeanLevel);
    const ImagePtr blockMeans = image->getPyramidLevel(kBlockMeanLevel);
    Matrix<uint8_t> binary(kSize.height, kSize.width);
    for (auto _ : state) {
        binarizeBlocks(image->luminance(), pairMeans->luminance(), blockMeans->luminance(), binary, kMinBlockRange);
        benchmark::DoNotOptimize(binary.data());
    }
}

void finderSearch(benchmark::State& state, Code code) {
    const Matrix<uint8_t> binary = binarizedFrame(kSize, code);
    FinderSearch search;
    for (auto _ : state) benchmark::DoNotOptimize(search.findCandidates(binary, Rect(kSize)).size());
}

/// Rows, then columns, of the whole frame, on all processors: the processor time is that of all threads.
void linearScan(benchmark::State& state, Code code) {
    const Matrix<uint8_t> binary = binarizedFrame(kSize, code);
    const auto [width, height] = Vector2D(Point2D(kSize.width, kSize.height).toVector2D());
    LinearBarcodeScanner scanner;
    bool read = false;
    for (auto _ : state) {
        LinearBarcodeScanner::Corners corners = {Vector2D(0, height), Vector2D(0, 0), Vector2D(width, 0),
                                                 Vector2D(width, height)};
        read = scanner.scan(binary, corners);
    }
    if (read != (code != Code::None)) state.SkipWithError("the frame was not read as it should be");
}

/// The descriptors that a map computes for a view that it stores, on all processors: the processor time is that of
/// all threads. The features, as many as the second argument says, lie on a grid over a frame of the first argument's
/// width and of 3 / 4 of it in height (16 / 9 at 1280), and the descriptor is the planar configuration's.
void descriptors(benchmark::State& state) {
    constexpr int kByteCount = 8;
    constexpr int kLevels = 4;
    constexpr int kMinLevelSize = 400;
    constexpr int kMargin = 32;

    const int width = static_cast<int>(state.range(0));
    const Size size(width, width == kSize.width ? kSize.height : width * 3 / 4);
    const ImagePtr image = makeStream(size, Code::QR).image(0);
    const auto count = static_cast<int>(state.range(1));
    const int columns = static_cast<int>(std::ceil(std::sqrt(count * float(size.width) / float(size.height))));
    const int rows = (count + columns - 1) / columns;
    std::vector<FeaturePoint> features;
    for (int i = 0; i < count; ++i) {
        features.emplace_back(kMargin + (i % columns) * (size.width - 2 * kMargin) / columns,
                              kMargin + (i / columns) * (size.height - 2 * kMargin) / rows);
    }

    BarcodeLocalizingMap map;
    map.setDescriptor(std::make_unique<ChainPyramidBRIEF>(kByteCount, kLevels, kMinLevelSize));
    for (auto _ : state) {
        state.PauseTiming();
        const FramePtr view = makeRef<Frame>();
        view->setImage(image);
        view->features() = features;
        state.ResumeTiming();
        map.computeDescriptorsParallel(view);
    }
}

/// The pose of a code from its four corners, which is what each frame that reads one ends with. The code is the unit
/// square at z = 1, moved by (0.1, 0, 3).
void pose(benchmark::State& state) {
    std::vector<PointCorrespondence> corners;
    for (const auto& [x, y] : {std::pair(-0.5f, 0.5f), {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}) {
        const Vector3D seen(x + 0.1f, y, 1 + 3.0f);
        corners.push_back({Vector3D(x, y, 1), Vector3D(seen.x / seen.z, seen.y / seen.z, 1)});
    }
    CameraPoseCalculator calculator;
    calculator.setCorrespondences(&corners);
    std::vector<bool> inliers;
    for (auto _ : state) {
        calculator.setPose(Matrix4x4::identity());
        if (calculator.computePose(inliers) != 4) {
            state.SkipWithError("the corners gave no pose");
            break;
        }
    }
}

BENCHMARK(pyramid)->Unit(benchmark::kMicrosecond);
BENCHMARK(motionPrediction)->Unit(benchmark::kMicrosecond);
BENCHMARK(binarisation)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(finderSearch, without_code, Code::None)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(finderSearch, qr, Code::QR)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(linearScan, without_code, Code::None)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(linearScan, ean13, Code::Ean13)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(descriptors)
    ->ArgsProduct({{kSize.width, 2560}, {64, 256, 1024, 4096}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(pose)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelm::bench
