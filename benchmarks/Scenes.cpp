/*
 * Builds the synthetic camera frames that the benchmarks run on. A textured page with an optional
 * code at its centre is rendered once, and `makeStream` cuts each frame out of it as a shifted
 * window, so the frames share one texture and one noise pattern. `binarizedFrame` takes the first
 * such frame through the block binarizer, for benchmarks that start from a binary picture.
 */
#include "Scenes.h"

#include "barcode/BlockBinarizer.h"
#include "support/LatticeNoise.h"
#include "support/LinearSamples.h"
#include "support/QRModules.h"
#include "support/SceneRenderer.h"

namespace kelm::bench {
namespace {

// `Stream::frame` wraps around, so after frame 7 the window jumps back by (21, 14) instead of
// moving on by (3, 2).
constexpr int kFrameCount = 8;
/// How far the window moves between two frames.
constexpr Point2D kDrift(3, 2);

Matrix<uint8_t> ean13Modules() {
    for (const test::LinearSample& sample : test::kLinearSamples) {
        if (sample.type == BarcodeType::Ean13 && sample.text == kEan13Text) return test::modulesOf({sample.modules});
    }
    return {};
}

/// The page, larger than a frame by the way that the window drifts.
Matrix<uint8_t> renderPage(Size size, Code code) {
    // At 1280 x 720 the page is 1304 x 736. The last window starts at (21, 14) and ends at (1301,
    // 734), still inside the page.
    const Size page(size.width + kFrameCount * kDrift.x, size.height + kFrameCount * kDrift.y);
    const ImagePtr texture = test::LatticeNoise(24).image(page);
    test::SceneRenderer scene(texture->luminance());
    scene.setInk({.dark = 30, .light = 225, .quietModules = 10});

    const auto width = static_cast<float>(size.width);
    // The code stays at the page's centre, so it wanders past the frame's: from (12, 8) off it in
    // frame 0 to (-9, -6) in frame 7.
    const Vector2D centre(static_cast<float>(page.width) / 2, static_cast<float>(page.height) / 2);
    if (code == Code::QR) {
        const Matrix<uint8_t> modules = test::qrModules(kQRText);
        const float side = width / 4;
        scene.draw(
            modules,
            test::Placement{.centre = centre, .width = side, .height = side, .rotation = 8, .tilt = 15}.corners());
    } else if (code == Code::Ean13) {
        const Matrix<uint8_t> modules = ean13Modules();
        scene.draw(modules, test::Placement{.centre = centre,
                                            .width = width / 2.5f,
                                            .height = static_cast<float>(size.height) / 3,
                                            .rotation = 4,
                                            .tilt = 10}
                                .corners());
    }
    scene.addNoise(3);
    return scene.pixels();
}

}  // namespace

Stream makeStream(Size size, Code code) {
    const Matrix<uint8_t> page = renderPage(size, code);
    Stream stream{size, {}};
    for (int i = 0; i < kFrameCount; ++i) {
        std::vector<uint8_t>& frame = stream.frames.emplace_back(size_t{1} * size.width * size.height);
        for (int y = 0; y < size.height; ++y) {
            const uint8_t* row = page.row(y + i * kDrift.y) + i * kDrift.x;
            std::copy(row, row + size.width, frame.data() + size_t{1} * y * size.width);
        }
    }
    return stream;
}

Matrix<uint8_t> binarizedFrame(Size size, Code code) {
    constexpr uint8_t kMinBlockRange = 24;
    const ImagePtr image = makeStream(size, code).image(0);
    // Rows come first here, the reverse of `Size`.
    Matrix<uint8_t> binary(size.height, size.width);
    binarizeBlocks(image->luminance(), image->getPyramidLevel(kPairMeanLevel)->luminance(),
                   image->getPyramidLevel(kBlockMeanLevel)->luminance(), binary, kMinBlockRange);
    return binary;
}

}  // namespace kelm::bench
