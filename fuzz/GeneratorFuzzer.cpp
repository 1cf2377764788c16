// The QR generator through the C API: a byte chooses the mode, a byte the level and whether to begin with a byte-order
// mark, and the rest is the text. An ASCII or UTF-8 text that it accepts must come back from the picture as it went
// in, but for what the generator changes on purpose: capitals in alphanumeric mode, a line feed for every carriage
// return, and a byte-order mark that the reader drops.

#include <optional>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "barcode/qr/QRDecoder.h"
#include "core/TextEncoding.h"
#include "kelm/barcode_generator.h"
#include "math/Matrix.h"

namespace kelm::fuzz {
namespace {

constexpr int kPixelsPerModule = 4;
constexpr int kQuietModules = 4;

/// Whether `text` is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xF0 && lead < 0xF5 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

/// What the reader should give for a text that the generator accepted.
std::string expectedText(std::string_view text, int32_t mode) {
    std::string expected;
    for (const char c : text) {
        if (c == '\r') {
            expected += '\n';
        } else if (mode == KELM_QR_MODE_ALPHANUMERIC && c >= 'a' && c <= 'z') {
            expected += static_cast<char>(c - 'a' + 'A');
        } else {
            expected += c;
        }
    }
    // The reader drops a mark that something follows, whether the generator added it or the text brought it.
    if (expected.starts_with(kUtf8ByteOrderMark) && expected.size() > kUtf8ByteOrderMark.size()) {
        expected.erase(0, kUtf8ByteOrderMark.size());
    }
    return expected;
}

/// The modules at the centres of their pixels, or nothing when the picture is not a QR symbol's.
std::optional<Matrix<uint8_t>> modulesOf(const kelm_image& image) {
    const auto side = static_cast<int>(image.width);
    const int size = side / kPixelsPerModule - 2 * kQuietModules;
    if (image.height != image.width || image.format != KELM_FORMAT_GRAY8 || side % kPixelsPerModule != 0 ||
        (size - 17) % 4 != 0 || size < 21) {
        return std::nullopt;
    }
    Matrix<uint8_t> modules(size, size);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const int y = (i + kQuietModules) * kPixelsPerModule + kPixelsPerModule / 2;
            const int x = (j + kQuietModules) * kPixelsPerModule + kPixelsPerModule / 2;
            modules(i, j) = image.data[y * side + x];
        }
    }
    return modules;
}

/// The quiet zone and the corners of the finder patterns, which any QR picture has.
bool hasQuietZoneAndFinders(const kelm_image& image, int size) {
    const auto side = static_cast<int>(image.width);
    const int margin = kQuietModules * kPixelsPerModule;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool inSymbol = y >= margin && y < side - margin && x >= margin && x < side - margin;
            if (!inSymbol && image.data[y * side + x] != 255) return false;
        }
    }
    const auto pixel = [&](int row, int column) {
        return image
            .data[((row + kQuietModules) * kPixelsPerModule) * side + (column + kQuietModules) * kPixelsPerModule];
    };
    return pixel(0, 0) == 0 && pixel(0, size - 1) == 0 && pixel(size - 1, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kelm_barcode_generator* const generator = kelm_vision_barcode_generator_init();

    FuzzInput input(data, size);
    const int32_t mode = input.between(-1, 3);
    const auto options = input.number<uint8_t>();
    const int32_t level = options % 5;
    const int32_t byteOrderMark = options / 5 % 2;
    const std::string bytes = input.restAsText();
    const std::string_view text = bytes.c_str();

    kelm_image* const image =
        kelm_vision_barcode_generator_create_qr_image(generator, bytes.c_str(), mode, level, byteOrderMark);
    if (!image) return 0;
    require(image->capacity >= image->width * image->height, "the picture holds its pixels");

    const std::optional<Matrix<uint8_t>> modules = modulesOf(*image);
    require(modules.has_value(), "the picture is a square of whole modules with a quiet zone");
    require(hasQuietZoneAndFinders(*image, modules->rows()), "the picture has a quiet zone and finder patterns");

    // The reader refuses a symbol without text.
    if (!text.empty() && isUtf8(text)) {
        const int version = (modules->rows() - 17) / 4;
        const std::optional<QRDecoder> decoder = QRDecoder::decodeNew(*modules, version);
        const bool withMark = mode == KELM_QR_MODE_UTF8 && byteOrderMark != 0;
        const std::string marked = withMark ? std::string(kUtf8ByteOrderMark) + std::string(text) : std::string(text);
        const int32_t readMode =
            mode == KELM_QR_MODE_BYTE || mode == KELM_QR_MODE_UTF8 ? mode : KELM_QR_MODE_ALPHANUMERIC;
        require(decoder && decoder->text() == expectedText(marked, readMode),
                "an ASCII or UTF-8 text that is generated reads back as the generator documents");
    }
    kelm_image_release(image);
    return 0;
}

}  // namespace kelm::fuzz
