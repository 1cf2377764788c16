/*
 * Turns a result code into a line of text for a failure report. A constant table pairs codes with
 * names and messages, a linear search picks the entry, and the line is put together from that
 * entry and the function name passed in.
 */
#include "image/io/ReadWriteResult.h"

#include <iterator>

namespace kelm::core {
namespace {

struct Description {
    ReadWriteResult code;
    std::string_view name;
    std::string_view message;
};

// Shared by the reading and the writing entry for a file that did not open.
constexpr std::string_view kCannotOpen = "failed to open file ( through std::fstream ) from provided input filename";

// The position of the last entry matters: it also answers for codes that match none, so a new
// entry must go before it. Reading and writing share the values 0 and -1, and a code alone cannot
// tell which was meant, so those two entries give both names.
constexpr Description kDescriptions[] = {
    {RD_SUCCESS, "RD_SUCCESS or WD_SUCCESS", "Read/write data success"},
    {RD_FAIL, "RD_FAIL or WD_FAIL", "Read/write data failure"},
    {RD_FAIL_FSTREAM_OPEN, "RD_FAIL_FSTREAM_OPEN", kCannotOpen},
    {RD_FAIL_READ_DATA, "RD_FAIL_READ_DATA", "failed to read data"},
    {RD_FAIL_READ_HEADER, "RD_FAIL_READ_HEADER", "failed to read header"},
    {RD_JPEG_FAIL_READ_SCANLINES, "RD_JPEG_FAIL_READ_SCANLINES", "JPEG error: failed to read scanlines "},
    {RD_NOT_SUPPORTED_COMBINATION, "RD_NOT_SUPPORTED_COMBINATION", "not supported combination"},
    {RD_PNG_FAIL_CREATE_INFO_STRUCT, "RD_PNG_FAIL_CREATE_INFO_STRUCT", ""},
    {RD_PNG_FAIL_CREATE_READ_STRUCT, "RD_PNG_FAIL_CREATE_READ_STRUCT", ""},
    {RD_WRONG_COLOR_FORMAT, "RD_WRONG_COLOR_FORMAT", "Image data reading: wrong color format"},
    {RD_WRONG_HEADER_TYPE, "RD_WRONG_HEADER_TYPE", "wrong header type"},
    {WD_FAIL_FSTREAM_OPEN, "WD_FAIL_FSTREAM_OPEN", kCannotOpen},
    {WD_WRONG_COLOR_FORMAT, "WD_WRONG_COLOR_FORMAT", "Image data writing: wrong color format"},
    {WD_FAIL_JPEGLIB_NOT_USE, "WD_FAIL_JPEGLIB_NOT_USE", "Image data writing: JPEG library is not used"},
    {RD_FAIL_JPEGLIB_NOT_USE, "RD_FAIL_JPEGLIB_NOT_USE", "Image data reading: JPEG library is not used"},
    {WD_FAIL_PNGLIB_NOT_USE, "WD_FAIL_PNGLIB_NOT_USE", "Image data writing: PNG library is not used"},
    {RD_FAIL_PNGLIB_NOT_USE, "RD_FAIL_PNGLIB_NOT_USE", "Image data reading: PNG library is not used"},
    {RD_PNG_FAIL_NEGATIVE_HEIGHT, "RD_PNG_FAIL_NEGATIVE_HEIGHT", "negative height"},
};

// The reference points into the constant table, so it stays valid for the whole run of the
// program.
const Description& descriptionOf(ReadWriteResult result) {
    for (const Description& description : kDescriptions) {
        if (description.code == result) return description;
    }
    // `RD_PNG_NOT_DECODED`, for one, ends up here: its value 7 is not in the table.
    return *std::rbegin(kDescriptions);
}

}  // namespace

std::string describeReadWriteResult(ReadWriteResult result, std::string_view function) {
    const Description& description = descriptionOf(result);
    std::string text = " ---- Test failure details ---- ";
    // Appending a view uses its length, so `function` need not end in a null character.
    text.append(" Function: ").append(function).append(" ; ");
    text.append(" Message: ").append(description.message).append(" ; ");
    text.append(" Error code: ").append(description.name);
    text.append(" ---- End of test failure details ----");
    return text;
}

}  // namespace kelm::core
