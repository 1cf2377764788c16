// What an application pays for the recognizer through the C API: each preview frame, and a handle's whole life.
#include <benchmark/benchmark.h>

#include "Scenes.h"
#include "kelm/barcode_recognizer.h"

namespace kelm::bench {
namespace {

kelm_barcode_recognizer* newRecognizer(Size size) {
    kelm_barcode_recognizer* recognizer = kelm_vision_barcode_recognizer_init(0, KELM_DETECT_ALL);
    if (recognizer && kelm_vision_barcode_recognizer_set_frame_size(recognizer, size.width, size.height) != 0) {
        kelm_vision_barcode_recognizer_release(recognizer);
        return nullptr;
    }
    return recognizer;
}

/// One frame of a stream after another; reports the share of frames that yielded a code. The processor time is that of
/// all threads, which must stay close to the time on the clock.
void processFrame(benchmark::State& state, Code code) {
    const Size size = kFrameSizes.at(state.range(0));
    const Stream stream = makeStream(size, code);
    kelm_barcode_recognizer* recognizer = newRecognizer(size);
    if (!recognizer) {
        state.SkipWithError("no recognizer");
        return;
    }

    size_t frame = 0;
    int64_t read = 0;
    for (auto _ : state) {
        if (kelm_vision_barcode_recognizer_process(recognizer, stream.frame(frame++)) < 0) {
            state.SkipWithError("process failed");
            break;
        }
        read += kelm_vision_barcode_recognizer_object_count(recognizer) > 0;
    }
    kelm_vision_barcode_recognizer_release(recognizer);

    // A benchmark that no longer reads its code would time another path than it claims to.
    if ((code == Code::None) != (read == 0)) state.SkipWithError("the frames were not read as they should be");
    state.counters["read"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(size.width) + " x " + std::to_string(size.height));
}

/// What an application does to read a single picture.
void initFirstFrameRelease(benchmark::State& state) {
    const Stream stream = makeStream(kFrameSizes[1], Code::QR);
    for (auto _ : state) {
        kelm_barcode_recognizer* recognizer = newRecognizer(stream.size);
        if (!recognizer || kelm_vision_barcode_recognizer_process(recognizer, stream.frame(0)) < 0) {
            state.SkipWithError("no recognizer");
            break;
        }
        kelm_vision_barcode_recognizer_release(recognizer);
    }
}

BENCHMARK_CAPTURE(processFrame, without_code, Code::None)
    ->DenseRange(0, 2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(processFrame, qr, Code::QR)->DenseRange(0, 2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(processFrame, ean13, Code::Ean13)
    ->DenseRange(0, 2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(initFirstFrameRelease)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelm::bench
