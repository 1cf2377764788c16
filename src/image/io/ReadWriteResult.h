#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelm {

/// What reading (RD_) or writing (WD_) an image file came to.
enum ReadWriteResult : int32_t {
    RD_SUCCESS = 0,
    WD_SUCCESS = 0,
    RD_FAIL = -1,
    WD_FAIL = -1,
    RD_FAIL_FSTREAM_OPEN = 1,
    RD_FAIL_READ_DATA = 2,
    RD_FAIL_READ_HEADER = 3,
    RD_PNG_NOT_DECODED = 7,  ///< Has no description.
    RD_JPEG_FAIL_READ_SCANLINES = 8,
    RD_NOT_SUPPORTED_COMBINATION = 9,
    RD_PNG_FAIL_CREATE_INFO_STRUCT = 10,
    RD_PNG_FAIL_CREATE_READ_STRUCT = 11,
    RD_WRONG_COLOR_FORMAT = 12,
    RD_WRONG_HEADER_TYPE = 13,
    WD_FAIL_FSTREAM_OPEN = 14,
    WD_WRONG_COLOR_FORMAT = 15,
    RD_PNG_FAIL_NEGATIVE_HEIGHT = 16,
    RD_FAIL_JPEGLIB_NOT_USE = 17,
    WD_FAIL_JPEGLIB_NOT_USE = 18,
    RD_FAIL_PNGLIB_NOT_USE = 19,
    WD_FAIL_PNGLIB_NOT_USE = 20,
};

namespace core {

/// One line that reports `result` as coming from `function`. A code without a description of its own gets that of
/// `RD_PNG_FAIL_NEGATIVE_HEIGHT`.
[[nodiscard]] std::string describeReadWriteResult(ReadWriteResult result, std::string_view function);

}  // namespace core
}  // namespace kelm
