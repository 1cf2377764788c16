/*
 * Checks how image files are recognised, decoded and written: BMP and PNM at the level of bytes,
 * PNG and JPEG as far as the stubs that turn them down. Small files are built in memory by bmp()
 * and altered by with() or bitFields(), then go through decode() to the raw readers or through
 * imageFrom() to Image. decode() fills its buffer with a marker first, which separates a refusal
 * that wrote nothing from one that stopped halfway. The BMP constants hold the same two-pixel
 * picture, so one expected result serves several depths. Tests that need real paths make their own
 * temporary folder.
 */
#include "image/io/ImageFile.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "image/Image.h"
#include "image/io/BMP.h"
#include "image/io/CodecStubs.h"
#include "image/io/HexDump.h"
#include "image/io/PNM.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using test::bytesOf;
using test::noiseImage;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using Bytes = std::vector<uint8_t>;
using Container = ImageContainerType;

const std::string kPNG = "\x89PNG\r\n\x1A\n";
// The space after \xD8 ends the hex escape; a letter from a to f there would be read as part of
// the number.
const std::string kJPEG = "\xFF\xD8 and more";
// One whitespace byte ends the header, so the second newline and the space are already pixels 10
// and 32. A reader that skips whitespace before binary samples would lose them.
const std::string kPGM = "P5\n3 1\n255\n\n \xFF";

std::string text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Byte offsets into the file, of values four bytes long. kPlanesAndBits spans two 16-bit fields:
// planes in its low half and bits per pixel, at offset 28, in its high half.
enum BMPField {
    kFileSize = 2,
    kDataOffset = 10,
    kInfoSize = 14,
    kWidth = 18,
    kHeight = 22,
    kPlanesAndBits = 26,
    kCompression = 30,
    kColoursUsed = 46
};

// Stores the low 32 bits of the value, lowest byte first. The 64-bit parameter takes both -2,
// stored as FE FF FF FF, and UINT32_MAX. The file is passed by value, so the shared constants stay
// as they are.
std::string with(std::string file, BMPField field, int64_t value) {
    for (int i = 0; i < 4; ++i) file[field + i] = static_cast<char>(value >> 8 * i);
    return file;
}

// Builds 54 header bytes (14 for the file, 40 for the info), then palette and rows as given. Rows
// must come bottom row first and already padded to four bytes. Nothing compares them with width
// and height, so a test can make a header that promises more than the file holds.
std::string bmp(int width, int height, int bits, const Bytes& palette, const Bytes& rows) {
    std::string file = "BM" + std::string(52, '\0') + text(palette) + text(rows);
    file = with(with(file, kFileSize, std::ssize(file)), kDataOffset, 54 + std::ssize(palette));
    file = with(with(file, kWidth, width), kHeight, height);
    return with(with(file, kInfoSize, 40), kPlanesAndBits, 1 + (bits << 16));
}

// One column: (R, G, B) = (200, 100, 50) above (1, 2, 3).
const Bytes kPalette = {3, 2, 1, 0, 50, 100, 200, 0};
// Bottom row first: index 0, then index 1, each followed by three bytes of padding. The padding is
// 9, beyond the two palette entries, so a decoder that took it for pixels would fail.
const Bytes kIndices = {0, 9, 9, 9, 1, 9, 9, 9};
const std::string kBMP8 = bmp(1, 2, 8, kPalette, kIndices);
const std::string kBMP24 = bmp(1, 2, 24, {}, {3, 2, 1, 0, 50, 100, 200, 0});
// The fourth byte of a pixel is its alpha: 77 in the bottom row, 88 in the top one.
const Bytes kRows32 = {3, 2, 1, 77, 50, 100, 200, 88};
const std::string kBMP32 = bmp(1, 2, 32, {}, kRows32);

/// `kBMP32` with bit fields: the masks of red, green, blue and perhaps alpha, in an info header of `infoSize` bytes.
std::string bitFields(std::initializer_list<uint32_t> masks, int infoSize = 40) {
    // The masks take the palette's place behind the first 54 bytes, so the data offset moves by
    // four for each. With `infoSize` 40 they lie between header and pixels; with 56 four masks
    // belong to the header, as 40 + 4 * 4 = 56.
    Bytes stored;
    for (const uint32_t mask : masks) {
        for (int shift = 0; shift < 32; shift += 8) stored.push_back(static_cast<uint8_t>(mask >> shift));
    }
    return with(with(bmp(1, 2, 32, stored, kRows32), kCompression, 3), kInfoSize, infoSize);
}

// Fills the buffers before decoding. None of the expected pictures here contains it, so a byte
// that still has this value was not written.
constexpr uint8_t kUntouched = 0xEE;

struct Decoded {
    ReadWriteResult result;
    Bytes pixels;
};

// The buffer has exactly `bytes` bytes. That matters because the BMP reader refuses a buffer
// larger than the picture as well as one that is smaller.
Decoded decode(const std::string& file, Container container, size_t bytes, PixelFormat format) {
    std::istringstream in(file);
    Bytes pixels(bytes, kUntouched);
    const ReadWriteResult result = core::readImageData(in, container, pixels, format);
    return {result, pixels};
}

// The length of `expected` also sets the size of the buffer, so it must list the whole picture in
// the given format.
void expectPixels(const std::string& file, Container container, PixelFormat format, const Bytes& expected) {
    const Decoded decoded = decode(file, container, expected.size(), format);
    EXPECT_EQ(decoded.result, RD_SUCCESS) << "format " << format;
    EXPECT_EQ(decoded.pixels, expected) << "format " << format;
}

ImagePtr imageFrom(const std::string& file, PixelFormat format) {
    std::istringstream in(file);
    return Image::createFromStream(in, format);
}

// A failed write is reported here but does not stop the test; the caller then gets whatever
// reached the stream.
std::string bmpOf(const ImagePtr& image) {
    std::ostringstream out;
    EXPECT_EQ(core::writeBMP(out, image->width(), image->height(), image->bytes(), image->format()), WD_SUCCESS);
    return out.str();
}

// The three bytes in front show that detection works from the current position and comes back to
// it. tellg() gives -1 on a failed stream, so the seven-byte "BM34567" also proves that running
// into the end leaves no error state behind. The text form P2 counts as Unknown here, though the
// PNM reader decodes it when told the container.
TEST(ContainerType, IsDetectedWithoutMovingTheStream) {
    const std::pair<std::string, Container> cases[] = {
        {kBMP24, Container::BMP},
        {kPNG, Container::PNG},
        {kJPEG, Container::JPEG},
        {kPGM, Container::PNM},
        {"P2\n1 1 9 9", Container::Unknown},
        {"\x89PNG\n\n\x1A\n", Container::Unknown},
        {"BM34567", Container::Unknown},
    };
    for (const auto& [file, container] : cases) {
        std::istringstream in("abc" + file);
        EXPECT_EQ(core::detectContainerType(in.ignore(3)), container) << file;
        EXPECT_EQ(in.tellg(), 3) << file;
    }
}

TEST(BMP, HeaderGivesTheSizeAndTheNearestFormat) {
    // The files have no pixels, so the header must be readable without them. A depth of 16 bits
    // still succeeds and is reported as PIXEL_NONE; refusing it is left to the decoder.
    const std::pair<int, PixelFormat> cases[] = {
        {8, PIXEL_GRAY8}, {24, PIXEL_RGB888}, {32, PIXEL_RGBA8888}, {16, PIXEL_NONE}};
    for (const auto& [bits, format] : cases) {
        std::istringstream in(bmp(7, 5, bits, {}, {}));
        ImageInfo info;
        EXPECT_EQ(core::readBMPHeader(in, info), RD_SUCCESS);
        EXPECT_EQ(info, (ImageInfo{7, 5, format, Container::BMP}));
    }
    // Both letters of the signature count, and 53 bytes are one short of the header.
    for (const std::string& file : {"BA" + kBMP24.substr(2), "XM" + kBMP24.substr(2), kBMP24.substr(0, 53)}) {
        std::istringstream in(file);
        ImageInfo info;
        EXPECT_EQ(core::readBMPHeader(in, info), RD_FAIL);
    }
}

TEST(BMP, DecodesEveryDepthTopDownIntoEveryFormat) {
    // 68 filler bytes extend the info header from 40 to 108 bytes, so the palette starts at 14 +
    // 108 = 122. A decoder that looked for it at the usual 54 would take its colours from the 0x55
    // bytes.
    Bytes behindLongHeader(68, 0x55);
    behindLongHeader.insert(behindLongHeader.end(), kPalette.begin(), kPalette.end());
    const std::string longHeader = with(bmp(1, 2, 8, behindLongHeader, kIndices), kInfoSize, 108);

    const std::string withMasks[] = {bitFields({0xFF0000, 0xFF00, 0xFF}),
                                     bitFields({0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 56),
                                     bitFields({0xFF0000, 0xFF00, 0xFF, 0}, 56)};
    for (const std::string& file : {kBMP8, longHeader, kBMP24, kBMP32, withMasks[0], withMasks[1], withMasks[2]}) {
        // Offset 28 holds the low byte of the bit depth. At 32 bits the fourth byte is expected as
        // alpha even if the alpha mask is absent or 0; other depths are opaque.
        const bool hasAlpha = file[28] == 32;
        const uint8_t top = hasAlpha ? 88 : 255;
        const uint8_t bottom = hasAlpha ? 77 : 255;
        expectPixels(file, Container::BMP, PIXEL_RGBA8888, {200, 100, 50, top, 1, 2, 3, bottom});
        expectPixels(file, Container::BMP, PIXEL_BGRA8888, {50, 100, 200, top, 3, 2, 1, bottom});
        expectPixels(file, Container::BMP, PIXEL_RGB888, {200, 100, 50, 1, 2, 3});
        expectPixels(file, Container::BMP, PIXEL_BGR888, {50, 100, 200, 3, 2, 1});
        // The grey is cut, not rounded: (200, 100, 50) weighs about 124.2 and becomes 124, while
        // (1, 2, 3) weighs about 1.8 and becomes 1.
        expectPixels(file, Container::BMP, PIXEL_GRAY8, {124, 1});
        // Four bytes are the right size for two RGB565 pixels, so the format is the reason for the
        // refusal.
        EXPECT_EQ(decode(file, Container::BMP, 4, PIXEL_RGB565).result, RD_WRONG_COLOR_FORMAT);
    }
    // Rows hold blue, green, red, so these two pixels are pure red and pure blue. Blue gives 27
    // here but 29 in the PNM test, so expected greys cannot be carried over between the two
    // decoders.
    expectPixels(bmp(1, 1, 24, {}, {0, 0, 255, 0}), Container::BMP, PIXEL_GRAY8, {76});
    expectPixels(bmp(1, 1, 24, {}, {255, 0, 0, 0}), Container::BMP, PIXEL_GRAY8, {27});
    // A height of 0 is a valid empty picture for the decoder, although Image refuses to be created
    // from a file without pixels.
    expectPixels(bmp(5, 0, 24, {}, {}), Container::BMP, PIXEL_GRAY8, {});
}

TEST(BMP, RefusesDamagedFilesWithoutWriting) {
    // RD_FAIL_READ_HEADER stands for impossible header values, RD_FAIL_READ_DATA for pixels or a
    // palette that do not fit the file, and RD_FAIL for layouts that are not decoded. The wrapping
    // sizes come to 0 if cut off: 2^15 * 2^15 * 4 = 2^32 bytes, and 2^30 * 2^7 pixels of 2^15
    // planes * 2^15 bits are 2^67 bits or 2^64 bytes. The byte missing from the 61-byte file is
    // mere padding, and is still required.
    const struct {
        const char* what;
        std::string file;
        ReadWriteResult result;
    } cases[] = {
        {"short header", kBMP24.substr(0, 53), RD_FAIL_READ_HEADER},
        {"pixels inside the header", with(kBMP24, kDataOffset, 53), RD_FAIL_READ_HEADER},
        {"top-down", with(kBMP24, kHeight, -2), RD_FAIL_READ_HEADER},
        {"negative width", with(kBMP24, kWidth, -1), RD_FAIL_READ_HEADER},
        {"last byte missing", kBMP24.substr(0, 61), RD_FAIL_READ_DATA},
        {"pixels beyond the end", with(kBMP24, kDataOffset, UINT32_MAX), RD_FAIL_READ_DATA},
        {"size that wraps in 32 bits", with(with(kBMP32, kWidth, 1 << 15), kHeight, 1 << 15), RD_FAIL_READ_DATA},
        {"size that wraps in 64 bits", with(bmp(1 << 30, 1 << 7, 0, {}, {}), kPlanesAndBits, 0x80008000),
         RD_FAIL_READ_DATA},
        {"index beyond the palette", bmp(1, 2, 8, kPalette, {2, 0, 0, 0, 1, 0, 0, 0}), RD_FAIL_READ_DATA},
        {"no palette", bmp(1, 2, 8, {}, kIndices), RD_FAIL_READ_DATA},
        {"palette beyond the pixels", with(kBMP8, kInfoSize, UINT32_MAX), RD_FAIL_READ_DATA},
        {"run-length", with(kBMP8, kCompression, 1), RD_FAIL},
        {"masks of red and blue exchanged", bitFields({0xFF, 0xFF00, 0xFF0000}), RD_FAIL},
        {"a mask of two channels", bitFields({0xFF0000, 0xFFFF, 0xFF}), RD_FAIL},
        {"alpha in the byte of blue", bitFields({0xFF0000, 0xFF00, 0xFF, 0xFF}, 56), RD_FAIL},
        {"masks in the pixels", with(kBMP32, kCompression, 3), RD_FAIL_READ_HEADER},
        {"16 bits", bmp(1, 2, 16, {}, kIndices), RD_FAIL},
        {"no planes", with(kBMP24, kPlanesAndBits, 24 << 16), RD_FAIL},
    };
    for (const auto& [what, file, result] : cases) {
        SCOPED_TRACE(what);
        const Decoded decoded = decode(file, Container::BMP, 8, PIXEL_RGBA8888);
        EXPECT_EQ(decoded.result, result);
        // The file with a bad index also has a valid one in its other row, so indices have to be
        // checked before the first pixel is written.
        EXPECT_THAT(decoded.pixels, Each(kUntouched));
        EXPECT_FALSE(imageFrom(file, PIXEL_RGBA8888));
    }
    // Two RGBA pixels need exactly 8 bytes; both 4 and 12 are refused.
    EXPECT_EQ(decode(kBMP24, Container::BMP, 4, PIXEL_RGBA8888).result, RD_FAIL);
    EXPECT_EQ(decode(kBMP24, Container::BMP, 12, PIXEL_RGBA8888).result, RD_FAIL);
}

// Whole files are compared, so row order, zero padding and the header fields that bmp() leaves at
// 0 count too. PIXEL_GRADIENT_S16 is written like RGBA, its four bytes taken as channels.
TEST(BMP, WritesTrueColoursWhateverTheChannelOrder) {
    const struct {
        PixelFormat format;
        Bytes pixels;
        std::string file;
    } cases[] = {
        {PIXEL_RGB888, {200, 100, 50, 1, 2, 3}, kBMP24},
        {PIXEL_BGR888, {50, 100, 200, 3, 2, 1}, kBMP24},
        {PIXEL_RGBA8888, {200, 100, 50, 88, 1, 2, 3, 77}, kBMP32},
        {PIXEL_GRADIENT_S16, {200, 100, 50, 88, 1, 2, 3, 77}, kBMP32},
        {PIXEL_BGRA8888, {50, 100, 200, 88, 3, 2, 1, 77}, kBMP32},
        {PIXEL_ARGB8888, {88, 200, 100, 50, 77, 1, 2, 3}, kBMP32},
    };
    for (const auto& [format, pixels, file] : cases) {
        std::ostringstream out;
        EXPECT_EQ(core::writeBMP(out, 1, 2, pixels, format), WD_SUCCESS);
        EXPECT_EQ(out.str(), file) << format;
    }
}

TEST(BMP, WritesGreyWithAFullPalette) {
    Bytes palette;
    // 256 entries of blue, green, red and a fourth byte of 255. Bytes 840 to 842 are 840 / 4 =
    // 210, and byte 843 is 255.
    for (int i = 0; i < 1024; ++i) palette.push_back(static_cast<uint8_t>(i % 4 == 3 ? 255 : i / 4));
    // The rows are 200 to 202 above 210 to 212; the file stores the lower one first and pads each
    // to four bytes.
    EXPECT_EQ(bmpOf(test::greyImage(3, 2, [](int x, int y) { return 200 + 10 * y + x; })),
              with(bmp(3, 2, 8, palette, {210, 211, 212, 0, 200, 201, 202, 0}), kColoursUsed, 256));
}

TEST(BMP, ReportsWhatItCannotWrite) {
    const Bytes pixels(16);
    std::ostringstream out;
    EXPECT_EQ(core::writeBMP(out, 2, 2, pixels, PIXEL_NV21), WD_WRONG_COLOR_FORMAT);
    // Three by two RGB pixels need 18 bytes and there are 16. In the next call -2 * -2 gives a
    // harmless-looking 4, so the signs must be tested and not just the product.
    EXPECT_EQ(core::writeBMP(out, 3, 2, pixels, PIXEL_RGB888), WD_FAIL);
    EXPECT_EQ(core::writeBMP(out, -2, -2, pixels, PIXEL_GRAY8), WD_FAIL);
    // The refusals above must come before the first header byte is written.
    EXPECT_EQ(out.str(), "");

    // A plain std::streambuf has no buffer and its overflow() reports failure, so writes to it
    // fail as on a full disk. Deriving is needed because its constructor is protected.
    struct FullDevice : std::streambuf {
    } device;
    std::ostream full(&device);
    EXPECT_EQ(core::writeBMP(full, 2, 2, pixels, PIXEL_GRAY8), WD_FAIL);

    const test::TemporaryDirectory folder;
    EXPECT_FALSE(core::writeBMPFile(folder.path("missing/a.bmp"), 2, 2, pixels, PIXEL_GRAY8));
    // The format must be checked before the file is opened for writing, as opening would already
    // have emptied it.
    EXPECT_FALSE(core::writeBMPFile(folder.writeFile("a.bmp", "kept"), 2, 2, pixels, PIXEL_NV21));
    EXPECT_EQ(folder.readFile("a.bmp"), "kept");
}

// Samples keep the file's own scale: with a maximum of 15 they come out as 0, 7 and 15 and are not
// stretched to 255. Width, height and maximum may be parted by spaces or newlines.
TEST(PNM, DecodesAllThreeFormsAsGrey) {
    expectPixels(kPGM, Container::PNM, PIXEL_GRAY8, {'\n', ' ', 255});
    expectPixels("P2\n3\n1 15\n0  7\n15", Container::PNM, PIXEL_GRAY8, {0, 7, 15});
    expectPixels("P3\n2 1 255\n255 0 0  0 0 255\n", Container::PNM, PIXEL_GRAY8, {76, 29});
    expectPixels("P5\n2 1 255 AB", Container::PNM, PIXEL_BGRA8888, {65, 65, 65, 255, 66, 66, 66, 255});
    expectPixels("P5\n2 1 255 AB", Container::PNM, PIXEL_RGB888, {65, 65, 65, 66, 66, 66});
    EXPECT_EQ(decode(kPGM, Container::PNM, 6, PIXEL_RGB565).result, RD_WRONG_COLOR_FORMAT);

    // Since samples are not rescaled, the caller can ask for the maximum through the optional last
    // argument.
    std::istringstream in("P2\n1 1 15 3");
    Bytes pixel(1);
    uint32_t maxValue = 0;
    EXPECT_EQ(core::readPNMPixels(in, pixel, PIXEL_GRAY8, &maxValue), RD_SUCCESS);
    EXPECT_EQ(maxValue, 15u);
}

TEST(PNM, RefusesDamagedHeaders) {
    // The letter and digit must be followed by a newline, and P6 and comment lines are not
    // accepted. Some sizes look valid only after arithmetic: -2 * -1 = 2, 65536 * 65536 = 2^32
    // wraps to 0, and 4294967298 = 2^32 + 2 wraps to 2. A maximum of 256 would need samples of two
    // bytes.
    for (const char* file :
         {"P5 2 1 255\nAB", "P6\n2 1 255\nAB", "P5\n# note\n2 1 255\nAB", "P5\n2 1", "P5\n-2 -1 255\nAB",
          "P5\n2 1 0\nAB", "P5\n2 1 256\nABCD", "P5\n65536 65536 255\nAB", "P5\n4294967298 1 255\nAB", "P"}) {
        std::istringstream in(file);
        PNMHeader header;
        EXPECT_EQ(core::readPNMHeader(in, header), RD_FAIL) << file;
    }
}

TEST(PNM, RefusesDamagedSamplesWithoutWriting) {
    // "P5\n3 1 255\nABC" is complete but has three pixels for a buffer of two. In the P3 file the
    // first pixel is whole and the second lacks a sample, so the samples must be read to the end
    // before the buffer is touched.
    for (const char* file : {"P5\n2 1 255\nA", "P5\n2 1 255", "P5\n3 1 255\nABC", "P5\n0 1 255\nAB", "P2\n2 1 255\n1",
                             "P2\n2 1 255\n1 x", "P2\n2 1 255\n1 256", "P3\n2 1 255\n1 2 3 4 5"}) {
        const Decoded decoded = decode(file, Container::PNM, 2, PIXEL_GRAY8);
        EXPECT_EQ(decoded.result, RD_FAIL) << file;
        EXPECT_THAT(decoded.pixels, Each(kUntouched)) << file;
    }
}

TEST(ImageFile, DispatchesOnTheContainer) {
    const struct {
        std::string file;
        Container container;
        ReadWriteResult result;
        ImageInfo info;
    } cases[] = {
        {kBMP24, Container::BMP, RD_SUCCESS, {1, 2, PIXEL_RGB888, Container::BMP}},
        {"P5\n1 2 200\nAB", Container::PNM, RD_SUCCESS, {1, 2, PIXEL_GRAY8, Container::PNM}},
        {kPNG, Container::PNG, RD_PNG_NOT_DECODED, {}},
        {kJPEG, Container::JPEG, RD_FAIL_JPEGLIB_NOT_USE, {}},
        {"v 1 2 3\nf 1 1 1\n", Container::Unknown, RD_FAIL, {}},
    };
    const test::TemporaryDirectory folder;
    for (const auto& [file, container, result, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(container));
        // The name has no extension, so the container can come from the contents alone. The two
        // pixel bytes below fit the 1 x 2 pictures in grey.
        const std::string path = folder.writeFile("image", file);
        ImageInfo info;
        Bytes pixels(2);
        EXPECT_EQ(core::readContainerType(path), container);
        EXPECT_EQ(core::readHeaderFile(path, container, info), result);
        // After a failure the info must still equal a default one.
        EXPECT_EQ(info, expected);
        EXPECT_EQ(core::readImageFile(path, pixels, PIXEL_GRAY8), result);
    }
}

TEST(ImageFile, EachReaderHasItsOwnCodeForAMissingFile) {
    const test::TemporaryDirectory folder;
    ImageInfo info;
    PNMHeader header;
    Bytes pixels(2);
    // The results become plain numbers because callers may see different codes for the same
    // failure. The order here is the order of the expected lists below; 0 is success.
    const auto resultsFor = [&](const std::string& path) {
        return std::vector<int>{
            core::readBMPHeaderFile(path, info),   core::readBMPFile(path, pixels, PIXEL_GRAY8),
            core::pngReadHeaderFile(path, info),   core::pngReadPixelsFile(path, pixels, PIXEL_GRAY8),
            core::jpegReadHeaderFile(path, info),  core::jpegReadPixelsFile(path, pixels, PIXEL_GRAY8),
            core::readPNMHeaderFile(path, header), core::readImageFile(path, pixels, PIXEL_GRAY8),
        };
    };
    EXPECT_THAT(resultsFor(folder.path("missing")), ElementsAre(-1, 1, 1, 7, 1, 1, -1, -1));
    // With the file present, the PNG and JPEG readers still refuse and the PNM reader rejects the
    // BMP signature; readImageFile chooses the right reader by itself.
    EXPECT_THAT(resultsFor(folder.writeFile("a.bmp", kBMP24)), ElementsAre(0, 0, 7, 7, 17, 17, -1, 0));
    EXPECT_EQ(core::readContainerType(folder.path("missing")), Container::Unknown);
    // This path is the folder itself, which must not be taken for a readable file.
    EXPECT_EQ(core::readContainerType(folder.path()), Container::Unknown);
}

TEST(ImageFile, ReportsThatItHasNoPNGOrJPEGCodec) {
    const test::TemporaryDirectory folder;
    const std::string path = folder.path("image");
    std::ostringstream out;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_THAT((std::vector{core::pngWrite(out), core::pngWrite(path)}), Each(-1));
    EXPECT_THAT(
        (std::vector{core::jpegWrite(out), core::jpegWrite(out, 90), core::jpegWrite(path), core::jpegWrite(path, 90)}),
        Each(18));
    EXPECT_EQ(out.str(), "");

    Bytes pixels(1);
    // The container in the info is looked at first: 17 is the answer for a JPEG, -1 for another
    // container.
    EXPECT_EQ(core::jpegReadPixels({.container = Container::JPEG}, pixels, PIXEL_GRAY8), 17);
    EXPECT_EQ(core::jpegReadPixels({.container = Container::BMP}, pixels, PIXEL_GRAY8), -1);
}

TEST(ImageFile, PacksRGBAWithoutItsAlpha) {
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes rgb(6);
    // Three RGBA pixels need 12 bytes and there are 8, so the sizes must be checked before
    // copying.
    EXPECT_FALSE(core::packRGBAtoRGB(3, 1, rgba, rgb));
    ASSERT_TRUE(core::packRGBAtoRGB(2, 1, rgba, rgb));
    EXPECT_THAT(rgb, ElementsAre(1, 2, 3, 5, 6, 7));
}

TEST(ReadWriteResult, IsDescribedByNameAndMessage) {
    // The text is compared whole, spaces included. It names both RD_FAIL and WD_FAIL because
    // reading and writing share this code.
    EXPECT_EQ(core::describeReadWriteResult(RD_FAIL, "load"),
              " ---- Test failure details ----  Function: load ;  Message: Read/write data failure ; "
              " Error code: RD_FAIL or WD_FAIL ---- End of test failure details ----");
    EXPECT_THAT(core::describeReadWriteResult(RD_PNG_NOT_DECODED, ""), HasSubstr("negative height"));
}

TEST(HexDump, BreaksLinesAtRowsAndAfterTheGivenCount) {
    const test::TemporaryDirectory folder;
    const std::vector<uint32_t> words = {1, 0xABCDEF12, 3, 4, 5, 6};
    // Rows of three words with a break after two: the count starts again with each row, so word 3
    // stands alone and word 4 opens a new line.
    ASSERT_TRUE(core::dumpHexU32(folder.path("a"), 3, 2, words, 2));
    EXPECT_EQ(folder.readFile("a"), "\n0x00000001, 0xabcdef12, \n0x00000003, \n0x00000004, 0x00000005, \n0x00000006, ");

    // The nine bytes are one plane of 5 and two of 2, with an empty line between planes. A count
    // of 0 adds no breaks inside a row.
    const Bytes planes = {1, 2, 3, 4, 5, 0xA, 0xB, 0xC0, 0xD0};
    ASSERT_TRUE(core::dumpHexPlanes(folder.path("b"), 5, 1, planes, 0));
    EXPECT_EQ(folder.readFile("b"), "\n0x01, 0x02, 0x03, 0x04, 0x05, \n\n0x0a, 0x0b, \n\n0xc0, 0xd0, ");

    EXPECT_FALSE(core::dumpHexU32(folder.path("missing/a"), 3, 2, words, 2));
    // Four by two words are 8, more than the 6 given.
    EXPECT_FALSE(core::dumpHexU32(folder.path("a"), 4, 2, words, 2));
    EXPECT_FALSE(core::dumpHexPlanes(folder.path("b"), 6, 1, planes, 0));
}

TEST(CreateFromStream, ReturnsWhatWasWrittenAtEveryRowPadding) {
    for (const PixelFormat format : {PIXEL_GRAY8, PIXEL_RGB888, PIXEL_RGBA8888, PIXEL_BGRA8888, PIXEL_ARGB8888}) {
        // Widths 1 to 4 cover the possible paddings: RGB rows of 3, 6, 9 and 12 bytes need 1, 2, 3
        // and 0 more.
        for (int width = 1; width <= 4; ++width) {
            const ImagePtr original = noiseImage(width, 3, 1, format);
            const ImagePtr read = imageFrom(bmpOf(original), format);
            ASSERT_TRUE(read) << format;
            EXPECT_EQ(read->format(), format);
            EXPECT_EQ(read->size(), original->size());
            EXPECT_EQ(bytesOf(read), bytesOf(original)) << format;
        }
    }
}

TEST(CreateFromStream, CutsAColourFileToEvenSidesForNV21) {
    const ImagePtr colour = noiseImage(3, 3, 1, PIXEL_RGBA8888);
    // Rows of the 3 x 3 picture are 12 bytes long. Bytes 0 to 7 and 12 to 19 are the first two
    // pixels of the first two rows, so the cut keeps the top left corner.
    Bytes topLeft(colour->data(), colour->data() + 8);
    topLeft.insert(topLeft.end(), colour->data() + 12, colour->data() + 20);
    EXPECT_EQ(bytesOf(imageFrom(bmpOf(colour), PIXEL_NV21)),
              bytesOf(Image::create(topLeft.data(), 2, 2, PIXEL_RGBA8888)->convertTo(PIXEL_NV21)));
    // I420 is not cut: the full 3 x 3 picture is converted.
    EXPECT_EQ(bytesOf(imageFrom(bmpOf(colour), PIXEL_I420)), bytesOf(colour->convertTo(PIXEL_I420)));
    // A width of 1 cut to an even number leaves 0, so there is no image.
    EXPECT_FALSE(imageFrom(kBMP24, PIXEL_NV21));
}

// A request for NV21 gives back PIXEL_GRAY8, so callers must check the format of the result. These
// files are one row high, and still load because a grey picture is not cut to even sides.
TEST(CreateFromStream, LeavesAGreyFileGreyUnlessAskedForRGB) {
    for (const std::string& file : {kPGM, bmpOf(noiseImage(3, 1))}) {
        EXPECT_EQ(imageFrom(file, PIXEL_NV21)->format(), PIXEL_GRAY8);
        EXPECT_EQ(bytesOf(imageFrom(file, PIXEL_RGBA8888)),
                  bytesOf(imageFrom(file, PIXEL_GRAY8)->convertTo(PIXEL_RGBA8888)));
    }
}

TEST(CreateFromStream, LogsOnlyAHeaderThatItCannotRead) {
    // Unknown contents, an unsupported target format, an empty picture and missing pixels return
    // null silently. PIXEL_BGR888 is refused here although the BMP decoder itself can produce it.
    test::LogCapture log;
    EXPECT_FALSE(imageFrom("not an image", PIXEL_GRAY8));
    EXPECT_FALSE(imageFrom(kBMP24, PIXEL_YUYV));
    EXPECT_FALSE(imageFrom(kBMP24, PIXEL_BGR888));
    EXPECT_FALSE(imageFrom(bmp(0, 0, 24, {}, {}), PIXEL_GRAY8));
    EXPECT_FALSE(imageFrom("P5\n20000 20000 255\nAB", PIXEL_GRAY8));
    EXPECT_THAT(log.lines(), testing::IsEmpty());

    // These begin like a known container but their header cannot be read, which logs one error.
    // The log is cleared on each pass because it collects lines.
    for (const std::string& file : {kPNG, kJPEG, kBMP24.substr(0, 20)}) {
        log.clear();
        EXPECT_FALSE(imageFrom(file, PIXEL_GRAY8));
        EXPECT_THAT(log.errors(), ElementsAre("Failure to read image info through core::readImageInfo\n"));
    }
}

TEST(CreateFromStream, SurvivesAnyTruncationAndAnyDamagedByte) {
    // Must outlive the loops, as the broken headers among these files log errors.
    const test::LogCapture quiet;
    for (const std::string& file : {kBMP8, kBMP24, kBMP32, kPGM}) {
        for (size_t at = 0; at < file.size(); ++at) {
            EXPECT_FALSE(imageFrom(file.substr(0, at), PIXEL_RGBA8888)) << at;
            for (const char byte : text({0, 1, '9', 0x7F, 0xFF})) {
                std::string damaged = file;
                damaged[at] = byte;
                const ImagePtr image = imageFrom(damaged, PIXEL_RGBA8888);
                // The damaged file may still decode. At best one file byte is one grey pixel,
                // which becomes four RGBA bytes, so a larger result would mean that the header was
                // believed over the file's length.
                EXPECT_LE(bytesOf(image).size(), 4 * file.size());
            }
        }
    }
}

TEST(LoadAndSave, CarryPixelsAsBMPAndMeshesAsText) {
    const test::TemporaryDirectory folder;
    const ImagePtr image = noiseImage(5, 3);
    image->save(folder.path("a.bmp"), Container::BMP);
    EXPECT_EQ(bytesOf(Image::load(folder.path("a.bmp"), PIXEL_GRAY8)), bytesOf(image));
    EXPECT_FALSE(Image::load(folder.path("missing.bmp"), PIXEL_GRAY8));

    // The file's name ends in .bmp but its text is loaded as a mesh, whatever pixel format was
    // asked for.
    const ImagePtr mesh = Image::load(folder.writeFile("scene.obj.bmp", "v 1 2 3\nf 1 1 1\n"), PIXEL_GRAY8);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->format(), PIXEL_VECTOR_IMAGE);
    mesh->save(folder.path("copy.obj"), Container::VectorText);
    EXPECT_THAT(folder.readFile("copy.obj"), HasSubstr("v 1.0000000 2.0000000 3.0000000"));

    // Pixels are saved as BMP only and a mesh is not saved as BMP. The attempts share one path, so
    // the single check below covers them together.
    for (const Container container : {Container::PNG, Container::JPEG, Container::PNM, Container::VectorText}) {
        image->save(folder.path("other"), container);
    }
    mesh->save(folder.path("other"), Container::BMP);
    EXPECT_FALSE(std::filesystem::exists(folder.path("other")));
}

TEST(ReadBMP, ReplacesTheImageButNotThoseThatSharedItsPixels) {
    const test::TemporaryDirectory folder;
    const ImagePtr image = test::flatImage(4, 4, 9);
    // Converting to the format it already has shares the pixels, which the comparison of data()
    // below relies on.
    const ImagePtr sharer = image->convertTo(PIXEL_GRAY8);
    image->setChild(noiseImage(1, 1), 0);

    EXPECT_FALSE(image->readBMP(folder.path("missing.bmp")));
    // This header is whole and the pixels are two bytes short, so the image must not change until
    // the pixels have been read too.
    EXPECT_FALSE(image->readBMP(folder.writeFile("short.bmp", kBMP32.substr(0, 60))));
    EXPECT_EQ(image->format(), PIXEL_GRAY8);
    EXPECT_EQ(image->data(), sharer->data());

    ASSERT_TRUE(image->readBMP(folder.writeFile("a.bmp", kBMP32)));
    EXPECT_EQ(image->format(), PIXEL_RGBA8888);
    EXPECT_EQ(image->size(), Size(1, 2));
    EXPECT_THAT(bytesOf(image), ElementsAre(200, 100, 50, 88, 1, 2, 3, 77));
    EXPECT_FALSE(image->findChild(0));
    // The new picture takes 8 bytes and would fit into the old 16. It has to get its own buffer
    // all the same, or the sharer would change with it.
    EXPECT_EQ(bytesOf(sharer), Bytes(16, 9));
}

}  // namespace
}  // namespace kelm
