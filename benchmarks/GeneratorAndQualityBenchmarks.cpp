// The QR generator, through the C API, and the quality factors.
#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include "Scenes.h"
#include "kelm/barcode_generator.h"
#include "quality/ImageQualityEstimator.h"

namespace kelm::bench {
namespace {

/// Letters and digits that byte mode takes as they are.
std::string textOfLength(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[i * 7 % 36];
    return text;
}

void generateQR(benchmark::State& state, size_t bytes, int level) {
    const std::string text = textOfLength(bytes);
    kelm_barcode_generator* generator = kelm_vision_barcode_generator_init();
    for (auto _ : state) {
        kelm_image* image =
            kelm_vision_barcode_generator_create_qr_image(generator, text.c_str(), KELM_QR_MODE_BYTE, level, 0);
        if (!image) {
            state.SkipWithError("no symbol");
            break;
        }
        kelm_image_release(image);
    }
    kelm_vision_barcode_generator_release(generator);
}

/// The thirteen factors of the full-size picture: the estimator has no classifier to leave any out.
void qualityFactors(benchmark::State& state) {
    const Stream stream = makeStream(kFrameSizes[1], Code::QR);
    const StillImage picture = {
        {stream.frame(0), stream.frames[0].size()}, stream.size.width, stream.size.height, PIXEL_GRAY8};
    const ImageQualityEstimator estimator;
    std::array<float, kQualityFactorCount> factors{};
    for (auto _ : state) {
        if (estimator.getQualityFactors(picture, factors) == ImageQualityEstimator::kUnusableInput) {
            state.SkipWithError("no factors");
            break;
        }
    }
}

BENCHMARK_CAPTURE(generateQR, 100_bytes_at_M, 100, KELM_QR_LEVEL_M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generateQR, 2900_bytes_at_L, 2900, KELM_QR_LEVEL_L)->Unit(benchmark::kMillisecond);
BENCHMARK(qualityFactors)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelm::bench
