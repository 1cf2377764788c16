// The configuration texts of a `Localizer`, with the barcode builder registered. Two bytes give the frame size and one
// the kind of frame; then the first line of the text names the mode to select, and the rest is the configuration: one
// text, or two set in turn when a NUL, which ends a text anyway, parts them. The motion predictor that a text names is
// built only when the next one is set. Whatever is accepted then runs on a few frames.

#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "barcode/BarcodeConfigBuilder.h"
#include "engine/Localizer.h"

namespace kelm::fuzz {
namespace {

constexpr int kFrames = 3;

/// Flat, noise, stripes across or down, or checks; they change from frame to frame.
void fillFrame(std::span<uint8_t> frame, int width, int kind, int frameIndex) {
    uint32_t noise = 0x9E3779B9u * static_cast<uint32_t>(frameIndex + 1);
    for (size_t i = 0; i < frame.size(); ++i) {
        const int x = static_cast<int>(i % static_cast<size_t>(width)) + frameIndex;
        const int y = static_cast<int>(i / static_cast<size_t>(width));
        noise = noise * 1664525u + 1013904223u;
        switch (kind % 5) {
            case 0: frame[i] = static_cast<uint8_t>(40 * frameIndex); break;
            case 1: frame[i] = static_cast<uint8_t>(noise >> 24); break;
            case 2: frame[i] = x / 3 % 2 != 0 ? 255 : 0; break;
            case 3: frame[i] = y / 2 % 2 != 0 ? 255 : 0; break;
            default: frame[i] = (x / 4 + y / 4) % 2 != 0 ? 255 : 0; break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registerBarcodeConfigBuilder();
    FuzzInput input(data, size);
    const int width = input.between(7, 70);
    const int height = input.between(7, 70);
    const int kind = input.number<uint8_t>();
    const std::string text = input.restAsText();
    const size_t lineEnd = std::min(text.find('\n'), text.size());
    const std::string_view mode = std::string_view(text).substr(0, lineEnd);
    const std::string_view configuration = std::string_view(text).substr(std::min(lineEnd + 1, text.size()));
    const size_t firstEnd = configuration.find('\0');

    Localizer localizer;
    if (localizer.setParam("Config", configuration.substr(0, firstEnd)) != ParamStatus::Ok) return 0;
    if (firstEnd != std::string_view::npos &&
        localizer.setParam("Config", configuration.substr(firstEnd + 1)) != ParamStatus::Ok) {
        return 0;
    }
    if (!localizer.setFrameSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) return 0;
    if (localizer.setParam("SelectMode", mode) != ParamStatus::Ok) return 0;

    for (int frame = 0; frame < kFrames; ++frame) {
        fillFrame(localizer.frameBuffer(), width, kind, frame);
        static_cast<void>(localizer.runFrame());
        for (const LocalizerResult& result : localizer.results()) {
            static_cast<void>(localizer.getObjectParam(result.index, "BarcodeText"));
            static_cast<void>(localizer.getObjectParam(result.index, "Pose"));
        }
    }
    static_cast<void>(localizer.getIntParam("ObjectsCount"));
    return 0;
}

}  // namespace kelm::fuzz
