#include "image/io/DecodedLayout.h"

#include "image/convert/PackedLayouts.h"

namespace kelm {
namespace {

/// Files turn grey by coarser weights than images do. They sum to 256, so that grey stays as it is.
struct FileGray : layout::Gray8 {
    static void store(uint8_t* pixel, color::RGBA c) {
        *pixel = static_cast<uint8_t>((77 * c.r + 151 * c.g + 28 * c.b) >> 8);
    }
};

template <typename Layout>
constexpr DecodedLayout kDecodedAs{Layout::kBytes, Layout::store};

}  // namespace

std::optional<DecodedLayout> DecodedLayout::of(PixelFormat format) {
    switch (format) {
        case PIXEL_RGBA8888: return kDecodedAs<layout::RGBA8888>;
        case PIXEL_BGRA8888: return kDecodedAs<layout::BGRA8888>;
        case PIXEL_RGB888: return kDecodedAs<layout::RGB888>;
        case PIXEL_BGR888: return kDecodedAs<layout::BGR888>;
        case PIXEL_GRAY8: return kDecodedAs<FileGray>;
        default: return std::nullopt;
    }
}

}  // namespace kelm
