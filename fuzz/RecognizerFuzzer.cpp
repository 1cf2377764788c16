// The barcode recognizer through the C API. Two bytes choose the tracker and the detection mode; then each step takes a
// byte that chooses among
// - a frame size: mostly small, at times one of the extremes or one out of range;
// - a region: integers around the frame, or any four floats;
// - a frame: flat, noise, stripes or the input's bytes, or a symbol that the QR encoder or a linear symbology draws,
//   placed with a rotation and a tilt, then blurred, speckled and cut as the input says;
// - a frame that is missing.
// After every step the results are all read, and must be whole.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "barcode/qr/QREncoder.h"
#include "kelm/barcode_recognizer.h"
#include "support/LinearSymbologies.h"
#include "support/SceneRenderer.h"
#include "support/TestRandom.h"

namespace kelm::fuzz {
namespace {

using enum BarcodeType;
using test::symbologyOf;

// Each step can search a whole frame, so six of them bound the time that one input takes.
constexpr int kMaxSteps = 6;
constexpr int kMaxSmallSide = 320;
// The first four pairs lie on or within the limits that `setFrameSize` checks and must be taken.
// The other six must be refused: four miss a limit by one pixel, and 0xFFFFFFFF would be -1 if it
// were read as a signed number.
constexpr std::array<uint32_t, 2> kOddSizes[] = {
    {2560, 7}, {7, 1920}, {1366, 32}, {7, 7}, {6, 100}, {100, 6}, {2561, 100}, {100, 1921}, {0, 0}, {0xFFFFFFFF, 9},
};
constexpr BarcodeType kLinearTypes[] = {Ean8, Ean13, UpcA, UpcE, Code25, Code39, Code128};
constexpr QRLevel kLevels[] = {QRLevel::L, QRLevel::M, QRLevel::Q, QRLevel::H};

/// The modules of a symbol, 0 dark, and the height of a module over its width.
struct Symbol {
    Matrix<uint8_t> modules;
    // 1 for a QR code. A linear symbol has a single row of modules, so there this number alone
    // makes the bars high.
    float moduleAspect = 1;
};

// Gives nothing when the encoder refuses the text at that level. `sceneFrame` then goes on with a
// frame that shows no symbol.
std::optional<Symbol> qrSymbol(FuzzInput& input) {
    const QRLevel level = input.oneOf(kLevels);
    const auto text = input.bytes(input.between(1, 48));
    const std::optional<QREncoder> encoder =
        QREncoder::generateNew(std::string(text.begin(), text.end()), QRMode::Byte, level);
    if (!encoder) return std::nullopt;
    return Symbol{Matrix<uint8_t>(encoder->modules()), 1};
}

/// A row of bars, whose height the input chooses.
std::optional<Symbol> linearSymbol(FuzzInput& input) {
    LinearText record{.type = input.oneOf(kLinearTypes)};
    const int length = input.between(1, 24);
    // Bytes are folded into characters that the type may carry: the byte 200 becomes '0' in a
    // digits-only type (200 % 10 = 0) and '*' in the other two (200 % 95 = 10, and 32 + 10 = 42).
    // Code 39 lacks some of these characters, and the length is not fitted to the type, so
    // refusals by `drawBars` are expected.
    for (const uint8_t byte : input.bytes(length)) {
        const bool digits = record.type != Code39 && record.type != Code128;
        record.text += static_cast<char>(digits ? '0' + byte % 10 : ' ' + byte % 95);
    }
    const LinearSymbology& symbology = symbologyOf(record.type);
    // One row, as wide as the symbology needs for a text of this length, which `drawBars` then
    // fills in place.
    Matrix<uint8_t> row(1, symbology.moduleCount(record.text.size()));
    if (!symbology.drawBars(record, row.elements())) return std::nullopt;
    return Symbol{std::move(row), static_cast<float>(input.between(4, 80))};
}

/// Where the symbol lies: its centre in the frame, its width, its rotation and its tilt.
test::Placement placementOf(const Symbol& symbol, Size frame, FuzzInput& input) {
    test::Placement placement;
    // The centre may lie up to 20 pixels outside the frame, so that symbols cut by an edge occur
    // too.
    placement.centre = {static_cast<float>(input.between(-20, frame.width + 20)),
                        static_cast<float>(input.between(-20, frame.height + 20))};
    // From 1 to 8 pixels in steps of an eighth, so that module edges often fall between pixels.
    const float moduleWidth = static_cast<float>(input.between(8, 64)) / 8;
    placement.width = std::min(moduleWidth * static_cast<float>(symbol.modules.cols()), 400.0f);
    // The height follows from the width after its cap, which keeps the shape of a module unless
    // the height is capped as well. A row of 67 modules at 8 pixels would be 536 wide and becomes
    // 400; a module is then 5.97 wide, and bars of 80 module widths would be 478 high, so they end
    // at 400 too.
    placement.height = std::min(placement.width / static_cast<float>(symbol.modules.cols()) * symbol.moduleAspect *
                                    static_cast<float>(symbol.modules.rows()),
                                400.0f);
    placement.rotation = static_cast<float>(input.between(0, 359));
    placement.tilt = static_cast<float>(input.between(-60, 60));
    return placement;
}

/// Spoils the frame: a blur, noise and up to three boxes of one grey, each as the input says.
void damage(test::SceneRenderer& scene, Size frame, FuzzInput& input) {
    scene.blur(static_cast<float>(input.between(0, 8)) / 4);
    scene.addNoise(static_cast<float>(input.between(0, 12)), input.number<uint8_t>());
    if (input.flag()) scene.threshold();

    // The boxes are painted on a copy of the pixels, from which the scene is built anew at the
    // end. They come after blur, noise and threshold, so their edges stay sharp.
    std::vector<uint8_t> pixels(scene.pixels().elements().begin(), scene.pixels().elements().end());
    for (int box = input.between(0, 3); box > 0; --box) {
        // Left and top lie inside the frame and the far sides are clipped to it, so a box covers
        // at least one pixel and never runs into the next row. In a frame 100 wide, a box 64 wide
        // from 90 ends at 100. This needs a frame of at least 1 x 1, which `process` sees to.
        const int left = input.between(0, frame.width - 1);
        const int top = input.between(0, frame.height - 1);
        const int right = std::min(frame.width, left + input.between(1, 64));
        const int bottom = std::min(frame.height, top + input.between(1, 64));
        const auto grey = input.number<uint8_t>();
        for (int y = top; y < bottom; ++y) {
            uint8_t* const line = pixels.data() + static_cast<ptrdiff_t>(y) * frame.width;
            std::fill(line + left, line + right, grey);
        }
    }
    scene = test::SceneRenderer(Matrix<uint8_t>::view(pixels.data(), frame.height, frame.width));
}

// Draws at most one symbol on a flat background. The damage comes last, so that it hits the symbol
// as well, and is done even when there is no symbol.
std::vector<uint8_t> sceneFrame(Size frame, FuzzInput& input) {
    test::SceneRenderer scene(frame.width, frame.height, input.number<uint8_t>());
    const std::optional<Symbol> symbol = input.flag() ? qrSymbol(input) : linearSymbol(input);
    if (symbol) {
        test::Ink ink;
        // The two ranges do not meet, so dark is below light by at least 1 until the swap below,
        // which makes a light symbol on a dark ground.
        ink.dark = input.between(0, 127);
        ink.light = input.between(128, 255);
        ink.quietModules = static_cast<float>(input.between(0, 6));
        if (input.flag()) std::swap(ink.dark, ink.light);
        scene.setInk(ink);
        scene.draw(symbol->modules, placementOf(*symbol, frame, input).corners());
    }
    damage(scene, frame, input);
    const auto pixels = scene.pixels().elements();
    return {pixels.begin(), pixels.end()};
}

std::vector<uint8_t> patternFrame(Size frame, FuzzInput& input) {
    // The pixels start at 0, which is what the last case leaves when the input has no bytes left.
    std::vector<uint8_t> pixels(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    switch (input.between(0, 3)) {
        case 0: std::fill(pixels.begin(), pixels.end(), input.number<uint8_t>()); break;
        case 1: {
            // Only the seed comes from the input, so a few bytes fill a large frame and the same
            // input gives the same noise again.
            test::TestRandom random(input.number<uint32_t>());
            for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>(random.bits());
            break;
        }
        case 2: {
            const int period = input.between(1, 32);
            const bool across = input.flag();
            for (size_t i = 0; i < pixels.size(); ++i) {
                // The column or the row of the pixel. With a width of 10 and a period of 3, pixel
                // 14 is in column 4, the second stripe, and so 255; by rows it is in row 1, the
                // first stripe, and so 0.
                const size_t along = across ? i % frame.width : i / frame.width;
                pixels[i] = along / period % 2 == 0 ? 0 : 255;
            }
            break;
        }
        default: {
            const auto bytes = input.rest();
            // The bytes repeat until the frame is full: of three bytes, pixel 7 gets the one at
            // index 1.
            for (size_t i = 0; i < pixels.size() && !bytes.empty(); ++i) pixels[i] = bytes[i % bytes.size()];
        }
    }
    return pixels;
}

void readResults(const kelm_barcode_recognizer* recognizer) {
    float roi[4];
    // Having no region is a normal state, so a failure is accepted here. `roi` is then not looked
    // at, as nothing may have been written to it.
    if (kelm_vision_barcode_recognizer_get_roi(recognizer, roi) == 0) touch(std::span(roi));
    if (kelm_vision_barcode_recognizer_get_suggested_roi(recognizer, roi) == 0) touch(std::span(roi));

    const int32_t count = kelm_vision_barcode_recognizer_object_count(recognizer);
    require(count >= -1, "a count is -1 or more");
    // Runs one index past both ends on purpose: with one result it asks for -1, 0 and 1, and only
    // 0 may answer.
    for (int32_t index = -1; index <= count; ++index) {
        const char* text = kelm_vision_barcode_recognizer_object_text(recognizer, index);
        const char* type = kelm_vision_barcode_recognizer_object_type(recognizer, index);
        float matrix[16];
        float corners[8];
        const bool exists = index >= 0 && index < count;
        require((text != nullptr) == exists && (type != nullptr) == exists, "exactly the results have text and type");
        require((kelm_vision_barcode_recognizer_transform_matrix(recognizer, index, matrix) == 0) == exists,
                "exactly the results have a pose");
        if (!exists) continue;
        touch(std::span(text, std::strlen(text)));
        touch(std::span(type, std::strlen(type)));
        touch(std::span(matrix));
        // Not required to succeed, unlike the pose: a result whose corner is not in front of the
        // camera has no rectangle.
        if (kelm_vision_barcode_recognizer_rectangle(recognizer, index, corners) == 0) touch(std::span(corners));
    }
}

// Owns one recognizer for one input and keeps its own record of the frame size, from which it
// knows how large a frame must be and which calls have to fail.
class Session {
public:
    // The mode runs from -1 to 3, one beyond the defined values on either side, which must also
    // give a recognizer.
    explicit Session(FuzzInput& input)
        : input_(input), recognizer_(kelm_vision_barcode_recognizer_init(input.flag(), input.between(-1, 3))) {}
    // A copy would release the same recognizer a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { kelm_vision_barcode_recognizer_release(recognizer_); }

    void run() {
        require(recognizer_ != nullptr, "a recognizer can be made");
        for (int step = 0; step < kMaxSteps && !input_.empty(); ++step) {
            switch (input_.between(0, 4)) {
                case 0: setFrameSize(); break;
                case 1: setRegion(); break;
                case 2: process(patternFrame); break;
                case 3: process(sceneFrame); break;
                default: require(kelm_vision_barcode_recognizer_process(recognizer_, nullptr) == -1, "null fails");
            }
            // Also after a step that was refused, since the results of the frame before must still
            // be readable then.
            readResults(recognizer_);
        }
    }

private:
    void setFrameSize() {
        std::array<uint32_t, 2> size = {static_cast<uint32_t>(input_.between(7, kMaxSmallSide)),
                                        static_cast<uint32_t>(input_.between(7, kMaxSmallSide))};
        if (input_.flag()) size = input_.oneOf(kOddSizes);
        const bool valid = size[0] >= 7 && size[0] <= 2560 && size[1] >= 7 && size[1] <= 1920;
        require((kelm_vision_barcode_recognizer_set_frame_size(recognizer_, size[0], size[1]) == 0) == valid,
                "exactly the frame sizes from 7 x 7 to 2560 x 1920 are taken");
        // Changed only when the recognizer took the size. After a refusal it keeps the old one,
        // and frames must go on having that size.
        if (valid) frame_ = {static_cast<int>(size[0]), static_cast<int>(size[1])};
    }

    void setRegion() {
        float roi[4];
        // Each value makes its own choice, so one region can mix plain integers with a NaN or an
        // infinity.
        for (float& value : roi) {
            value =
                input_.flag() ? input_.number<float>() : static_cast<float>(input_.between(-64, kMaxSmallSide + 64));
        }
        const bool finite = std::all_of(std::begin(roi), std::end(roi), [](float v) { return std::isfinite(v); });
        const int32_t status = kelm_vision_barcode_recognizer_set_roi(recognizer_, roi);
        // Holds in one direction only: a finite region may be refused as well, as it is before a
        // frame size is set.
        require(status == -1 || finite, "a region that is not finite is refused");
    }

    void process(std::vector<uint8_t> (*makeFrame)(Size, FuzzInput&)) {
        // A width of 0 means that no size has been taken yet. One pixel is enough here, because
        // the call has to fail before it reads a frame.
        if (frame_.width == 0) {
            const uint8_t pixel = 0;
            require(kelm_vision_barcode_recognizer_process(recognizer_, &pixel) == -1, "no frame before a size");
            return;
        }
        // Holds exactly width x height bytes, so a read beyond the frame leaves the allocation. It
        // is gone after this call, so the recognizer must not keep the address.
        const std::vector<uint8_t> pixels = makeFrame(frame_, input_);
        require(kelm_vision_barcode_recognizer_process(recognizer_, pixels.data()) >= 0, "a frame can be searched");
    }

    FuzzInput& input_;
    kelm_barcode_recognizer* recognizer_;
    Size frame_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The session is a temporary, so its recognizer is released before the return and nothing
    // carries over to the next input.
    Session(input).run();
    return 0;
}

}  // namespace kelm::fuzz
