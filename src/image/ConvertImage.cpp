// The builders that change an image's format.

#include "image/DerivedImageBuilders.h"
#include "image/convert/ConvertPixels.h"

namespace kelm::core {

// Sharing and converting are alternatives, not a fallback chain: the formats alone decide. If
// `sharePixels` fails for a suitable pair, false is returned and no conversion is tried.
bool convertOrShare(const Image& source, Image& destination) {
    return canSharePixels(source.format(), destination.format()) ? destination.sharePixels(source)
                                                                 : convertImage(source, destination);
}

bool convertImage(const Image& source, Image& destination) {
    return convertPixels(source, destination);
}

bool convertImageReduced(const Image& source, ImagePtr& destination) {
    return convertPixelsReduced(source, destination);
}

}  // namespace kelm::core
