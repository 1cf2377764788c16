#pragma once

#include <cstdint>
#include <span>
#include <string>

// Pixels as the text of a C array initialiser. Each row starts a new line, and so does every `valuesPerLine`-th value
// of a row, unless that is 0. Both give false if the values are too few for the size or the file cannot be written.

namespace kelm::core {

[[nodiscard]] bool dumpHexU32(const std::string& fileName, int width, int height, std::span<const uint32_t> values,
                              int valuesPerLine);

/// The three planes of a `PIXEL_YUV_SUB4` image, with an empty line between them.
[[nodiscard]] bool dumpHexPlanes(const std::string& fileName, int width, int height, std::span<const uint8_t> planes,
                                 int valuesPerLine);

}  // namespace kelm::core
