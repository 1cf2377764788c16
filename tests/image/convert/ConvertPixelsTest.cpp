/*
 * Checks pixel conversions byte by byte against Model, a plain second implementation that works
 * out one pixel at a time. A table of supported pairs decides which conversions must succeed, and
 * the others must fail without touching the destination. Fixed values, a floating-point formula
 * and round trips guard against a mistake made in both implementations. Conversions to another
 * size are rebuilt in steps: average blocks, convert the averages with Model, then resample. A
 * change to a conversion rule therefore has to be made in Model as well.
 */
#include "image/convert/ConvertPixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include <gmock/gmock.h>

#include "image/Image.h"
#include "image/convert/CIELAB.h"
#include "image/filters/Resample.h"
#include "support/Images.h"

namespace kelm {
namespace {

using test::bytesOf;
using test::noiseImage;
using testing::Each;
using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

constexpr PixelFormat kRGBA = PIXEL_RGBA8888, kBGRA = PIXEL_BGRA8888, kARGB = PIXEL_ARGB8888, kRGB = PIXEL_RGB888,
                      k565 = PIXEL_RGB565, kGrey = PIXEL_GRAY8, kYUYV = PIXEL_YUYV, kSub4 = PIXEL_YUV_SUB4,
                      kI420 = PIXEL_I420, kNV21 = PIXEL_NV21, k422 = PIXEL_YUV422P, kLab = PIXEL_LAB888;

// The last format occurs nowhere in the table of pairs, so it has to be refused both as source and
// as destination.
constexpr PixelFormat kFormats[] = {
    kRGBA, kBGRA, kARGB, kRGB, k565, kGrey, kYUYV, kSub4, kI420, kNV21, k422, kLab, PIXEL_GRADIENT_S16};

// The target comes first, as in the table. No format is listed as a source for itself, so a plain
// copy counts as unsupported here. Comparing the count with 1 also exposes an entry listed twice.
bool isSupported(PixelFormat to, PixelFormat from) {
    static const std::map<PixelFormat, std::vector<PixelFormat>> sources = {
        {kRGBA, {kBGRA, k565, kGrey, kARGB, kYUYV, kSub4, kI420, kNV21, k422}},
        {kBGRA, {kGrey, kYUYV, kI420}},
        {k565, {kRGBA, kYUYV}},
        {kGrey, {kRGBA, kBGRA, kRGB, k565, kARGB, kSub4}},
        {kSub4, {kRGBA, kGrey, kNV21}},
        {kI420, {kRGBA, kNV21, kARGB}},
        {kNV21, {kRGBA, kBGRA, kRGB, k565, kYUYV, kSub4, kI420, k422, kARGB}},
        {kARGB, {kRGBA}},
        {kLab, {kRGBA, kNV21}},
    };
    return sources.contains(to) && std::count(sources.at(to).begin(), sources.at(to).end(), from) == 1;
}

struct Colour {
    int r = 0, g = 0, b = 0, a = 255;

    // The weights add up to 65536, so white stays exactly 255, and 32768 rounds to nearest. Red
    // gives 19595 * 255 + 32768 = 5029493, which shifts down to 76.
    [[nodiscard]] int y() const { return (19595 * r + 38470 * g + 7471 * b + 32768) >> 16; }
};

struct UV {
    int u = 128, v = 128;
};

/// Answers questions about single pixels of an image in any format, slowly and with every index checked.
class Model {
public:
    explicit Model(const ImagePtr& image)
        : bytes_(bytesOf(image)), format_(image->format()), w_(image->width()), h_(image->height()) {}

    // Pixels come first, row by row. For the planar targets they are the luma plane, and the
    // chroma follows as a separate block.
    [[nodiscard]] Bytes convertedTo(PixelFormat to) const {
        Bytes out;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) append(out, pixelAs(to, x, y));
        }
        if (to == kSub4 || to == kI420 || to == kNV21) append(out, chromaAs(to));
        return out;
    }

    // Blocks that cross the right or bottom edge are averaged over the pixels they really have.
    // The corner must lie inside the image, or the count would be zero. The bias goes in before
    // the division: 2 rounds a full block of four to nearest, 0 truncates.
    [[nodiscard]] Colour meanColour(int left, int top, int side, int bias) const {
        Colour sum;
        int count = 0;
        for (int y = top; y < std::min(top + side, h_); ++y) {
            for (int x = left; x < std::min(left + side, w_); ++x, ++count) {
                const Colour c = colour(x, y);
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            }
        }
        return {(sum.r + bias) / count, (sum.g + bias) / count, (sum.b + bias) / count};
    }

private:
    static void append(Bytes& out, const std::vector<int>& values) {
        for (const int value : values) out.push_back(static_cast<uint8_t>(value));
    }

    // A negative index turns into a huge unsigned one, so at() throws for it too.
    [[nodiscard]] int at(int index) const { return bytes_.at(index); }
    [[nodiscard]] bool isYUV() const { return format_ == kYUYV || hasLuminanceView(format_); }

    [[nodiscard]] int luma(int x, int y) const {
        return isYUV() ? at((y * w_ + x) * (format_ == kYUYV ? 2 : 1)) : colour(x, y).y();
    }

    // Gives the chroma that belongs to a pixel, wherever the format stores it. Positions beyond
    // the last stored sample use that last sample, and images too small to have one are neutral,
    // 128 for both.
    [[nodiscard]] UV chroma(int x, int y) const {
        const int n = w_ * h_;
        if (format_ == kSub4) {
            // Partial blocks count, so the plane has (w + 3) / 4 columns, and V is stored before
            // U. In a 5 x 5 image the pixel (4, 4) finds V at 25 + 2 + 1 = 28 and U four bytes
            // later at 32, the last byte.
            const int i = n + y / 4 * ((w_ + 3) / 4) + x / 4;
            return {at(i + (w_ + 3) / 4 * ((h_ + 3) / 4)), at(i)};
        }
        if (format_ == kYUYV && n > 1) {
            // Pairs are counted through the whole image and not per row, so with an odd width a
            // pair can span two rows. A last pixel without a partner takes the pair before it: in
            // a 3 x 1 image, pixel 2 uses pair 0.
            const int i = std::min((y * w_ + x) / 2, n / 2 - 1);
            return {at(4 * i + 1), at(4 * i + 3)};
        }
        // With a width of 5 the columns are 0, 0, 1, 1, 1. For a width of 1 this is -1, so the
        // lines below must rule that width out before they use it.
        const int column = std::min(x / 2, w_ / 2 - 1);
        // The second plane starts n / 2 after the first, even when the rows fill less than that.
        // At 5 x 4 the planes start at 20 and 30, though each uses only 8 bytes.
        if (format_ == k422 && w_ > 1) return {at(n + y * (w_ / 2) + column), at(n + n / 2 + y * (w_ / 2) + column)};
        if (format_ == kGrey || w_ == 1 || h_ == 1) return {};
        const int i = std::min(y / 2, h_ / 2 - 1) * (w_ / 2) + column;
        // kNV21 alternates V and U in one plane, while the other layout keeps a whole U plane
        // before the V plane.
        return format_ == kNV21 ? UV{at(n + 2 * i + 1), at(n + 2 * i)} : UV{at(n + i), at(n + w_ / 2 * (h_ / 2) + i)};
    }

    [[nodiscard]] Colour colour(int x, int y) const {
        if (isYUV()) return colourOfYUV(luma(x, y), chroma(x, y).u - 128, chroma(x, y).v - 128);
        const int i = (y * w_ + x) * bitsPerPixel(format_) / 8;
        if (format_ == kRGBA) return {at(i), at(i + 1), at(i + 2), at(i + 3)};
        if (format_ == kBGRA) return {at(i + 2), at(i + 1), at(i), at(i + 3)};
        if (format_ == kARGB) return {at(i + 1), at(i + 2), at(i + 3), at(i)};
        if (format_ == kRGB) return {at(i), at(i + 1), at(i + 2)};
        // The low byte is stored first. Each channel is then widened by repeating its top bits at
        // the bottom, so that full scale stays full: 31 becomes 248 | 7 = 255.
        const int p = at(i) + 256 * at(i + 1);
        return {(p & 0xF800) >> 8 | (p & 0xF800) >> 13, (p & 0x07E0) >> 3 | (p & 0x07E0) >> 9,
                (p & 0x001F) << 3 | (p & 0x001F) >> 2};
    }

    // Takes chroma already centred on zero. The shifts round negative offsets down, not toward
    // zero, and expected values depend on that. For example, -2484912 >> 15 is -76, although the
    // quotient is about -75.8.
    [[nodiscard]] Colour colourOfYUV(int y, int u, int v) const {
        const auto add = [y](int offset) { return std::clamp(y + offset, 0, 255); };
        if (format_ != kSub4) {
            return {add((45931 * v - 30 * u) >> 15), add((-23378 * v - 11258 * u) >> 15),
                    add((58050 * u - 90 * v) >> 15)};
        }
        // This format has coarser factors of its own, and luma 0 means black whatever the chroma
        // says.
        return y == 0 ? Colour{} : Colour{add(359 * v >> 8), add((-183 * v - 88 * u) >> 8), add(454 * u >> 8)};
    }

    [[nodiscard]] std::vector<int> pixelAs(PixelFormat to, int x, int y) const {
        const Colour c = colour(x, y);
        if (to == kRGBA) return {c.r, c.g, c.b, c.a};
        // The alpha byte is 0 when the source is kYUYV, unlike in the conversion of the same
        // source to kRGBA, where it is 255.
        if (to == kBGRA) return {c.b, c.g, c.r, format_ == kYUYV ? 0 : c.a};
        if (to == kARGB) return {c.a, c.r, c.g, c.b};
        if (to == k565) {
            // From kYUYV the low bits are simply cut off, while other sources are scaled. The two
            // differ near the top: 254 / 8 is 31, but 254 * 31 / 255 is 30.
            const int word = format_ == kYUYV ? c.r / 8 << 11 | c.g / 4 << 5 | c.b / 8
                                              : c.r * 31 / 255 << 11 | c.g * 63 / 255 << 5 | c.b * 31 / 255;
            return {word % 256, word / 256};
        }
        // Grey and the planar targets all end here, as each needs one luma byte per pixel.
        if (to != kLab) return {luma(x, y)};
        const LabColor lab = core::rgbToLab(c.r, c.g, c.b);
        return {lab.l, lab.a, lab.b};
    }

    [[nodiscard]] UV blockChroma(int x, int y, int side) const {
        if (!isYUV()) {
            const Colour c = meanColour(x, y, side, side == 2 ? 2 : 0);
            // Each row of factors adds up to zero, so greys give exactly 128, which is 32768 >> 8.
            // Pure red gives U = 21803 >> 8 = 85 and V = 65408 >> 8 = 255.
            return {(-43 * c.r - 85 * c.g + 128 * c.b + 32768) >> 8, (128 * c.r - 107 * c.g - 21 * c.b + 32768) >> 8};
        }
        const UV a = chroma(x, y);
        // This source has chroma on each row, so two rows are merged, rounding down. The row y + 1
        // exists because chromaAs leaves out an unpaired last row for targets with blocks of two.
        if (format_ == k422) return {(a.u + chroma(x, y + 1).u) / 2, (a.v + chroma(x, y + 1).v) / 2};
        if (side == 2) return a;
        // A block of four covers up to four samples of a half-size plane. Near the edge, chroma()
        // repeats the last sample, so the division by 4 stays right.
        const UV b = chroma(x + 2, y), c = chroma(x, y + 2), d = chroma(x + 2, y + 2);
        return {(a.u + b.u + c.u + d.u + 2) / 4, (a.v + b.v + c.v + d.v + 2) / 4};
    }

    [[nodiscard]] std::vector<int> chromaAs(PixelFormat to) const {
        const int side = to == kSub4 ? 4 : 2;
        // With a margin of 1 an unpaired last column or row gets no chroma, and with 0 a partial
        // block still gets a sample. A 5 x 5 image has 2 x 2 samples either way, but for blocks of
        // two they start at 0 and 2, and for blocks of four at 0 and 4.
        const int margin = to == kSub4 ? 0 : 1;
        std::vector<int> first, second;
        for (int y = 0; y + margin < h_; y += side) {
            for (int x = 0; x + margin < w_; x += side) {
                const UV c = blockChroma(x, y, side);
                // Only kI420 puts U first. For kNV21 both values go into the first list in turn
                // and the second stays empty. For kSub4 the second list becomes the U plane behind
                // V.
                first.push_back(to == kI420 ? c.u : c.v);
                (to == kNV21 ? first : second).push_back(to == kI420 ? c.v : c.u);
            }
        }
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    Bytes bytes_;
    PixelFormat format_;
    int w_;
    int h_;
};

/// An image over an array that holds its planes and no more, so that the sanitizer sees any step outside.
struct TightImage {
    TightImage(Size size, PixelFormat format, uint32_t seed)
        : bytes(test::noiseBytes(planeByteSize(format, size.width, size.height), seed)),
          image(Image::wrap(bytes.data(), size.width, size.height, format)) {}

    // Must stay declared before the image: members are initialised in this order, and the image
    // points into these bytes instead of copying them.
    Bytes bytes;
    ImagePtr image;
};

ImagePtr flatRGBA(int width, int height, std::array<uint8_t, 3> rgb) {
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
    return Image::create(pixels.data(), width, height, kRGBA);
}

Bytes converted(const Bytes& pixels, Size size, PixelFormat from, PixelFormat to) {
    return bytesOf(Image::create(pixels.data(), size.width, size.height, from)->convertTo(to));
}

class ConvertPixelsInto : public testing::TestWithParam<PixelFormat> {};

TEST_P(ConvertPixelsInto, AgreesWithThePerPixelRulesAtEverySmallSizeAndOnLongRows) {
    std::vector<Size> sizes = {{35, 6}, {257, 3}, {514, 2}};
    // Covers each width and height from 1 to 9, where odd edges, partial blocks and missing chroma
    // occur.
    for (int i = 0; i < 81; ++i) sizes.emplace_back(1 + i % 9, 1 + i / 9);

    const PixelFormat to = GetParam();
    for (const PixelFormat from : kFormats) {
        if (!isSupported(to, from)) continue;
        for (const Size size : sizes) {
            SCOPED_TRACE(testing::Message() << "from " << from << " at " << size.width << " x " << size.height);
            const TightImage source(size, from, size.width * 10 + size.height);
            // The destination starts as noise from seed 0, which no source uses, as their seeds
            // begin at 11. Bytes left unwritten would thus show up as differences.
            const TightImage destination(size, to, 0);
            ASSERT_TRUE(core::convertPixels(*source.image, *destination.image));
            ASSERT_EQ(destination.bytes, Model(source.image).convertedTo(to));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Format, ConvertPixelsInto,
                         testing::Values(kRGBA, kBGRA, kARGB, k565, kGrey, kSub4, kI420, kNV21, kLab),
                         testing::PrintToStringParamName());

TEST(ConvertPixels, KnowsThirtyEightPairsAndLeavesTheDestinationAloneOtherwise) {
    int pairs = 0;
    for (const PixelFormat to : kFormats) {
        for (const PixelFormat from : kFormats) {
            SCOPED_TRACE(testing::Message() << to << " from " << from);
            const ImagePtr destination = noiseImage(4, 4, 2, to);
            const Bytes before = bytesOf(destination);
            EXPECT_FALSE(core::convertPixels(*noiseImage(4, 6, 1, from), *destination));
            // Has the same 16 pixels as the destination in another shape, so comparing areas alone
            // would not be enough.
            EXPECT_FALSE(core::convertPixels(*noiseImage(2, 8, 1, from), *destination));
            EXPECT_FALSE(core::convertPixels(*Image::wrap(nullptr, 4, 4, from), *destination));
            EXPECT_FALSE(core::convertPixels(*noiseImage(4, 4, 1, from), *Image::wrap(nullptr, 4, 4, to)));
            EXPECT_EQ(bytesOf(destination), before);

            const bool done = core::convertPixels(*noiseImage(4, 4, 1, from), *destination);
            EXPECT_EQ(done, isSupported(to, from));
            // Source and destination noise come from different seeds, so a conversion that claims
            // success has to change something.
            EXPECT_EQ(done, bytesOf(destination) != before);
            // An image without pixels does not turn a known pair into a failure, nor an unknown
            // one into a success.
            EXPECT_EQ(done, core::convertPixels(*noiseImage(0, 3, 1, from), *noiseImage(0, 3, 1, to)));
            pairs += done;
        }
    }
    EXPECT_EQ(pairs, 38);
}

TEST(ConvertPixels, DoesNotWriteThroughToImagesThatShareTheDestination) {
    const ImagePtr destination = test::flatImage(4, 4, 7);
    // Already grey, so the conversion may hand out the same pixels. Writing into them in place
    // would turn the 7s of this image into 255 too.
    const ImagePtr sharer = destination->convertTo(kGrey);
    ASSERT_TRUE(core::convertPixels(*flatRGBA(4, 4, {255, 255, 255}), *destination));
    EXPECT_THAT(bytesOf(destination), Each(255));
    EXPECT_THAT(bytesOf(sharer), Each(7));
}

TEST(ConvertPixels, GivesKnownValuesForPrimaryColours) {
    // The alpha of 9 must not influence grey or Lab values.
    const Bytes primaries = {255, 255, 255, 9, 0, 0, 0, 9, 255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 128, 128, 128, 9};
    EXPECT_THAT(converted(primaries, {6, 1}, kRGBA, kGrey), ElementsAre(255, 0, 76, 150, 29, 128));
    EXPECT_EQ(converted(primaries, {6, 1}, kRGBA, kLab),
              (Bytes{100, 128, 128, 0, 128, 128, 53, 208, 195, 88, 42, 211, 32, 207, 20, 54, 128, 128}));

    EXPECT_THAT(bytesOf(flatRGBA(2, 2, {255, 0, 0})->convertTo(kNV21)), ElementsAre(76, 76, 76, 76, 255, 85));
    // U = 85 and V = 255 give offsets of 178, -76 and -77. Added to luma 76 they make 254, 0 and a
    // value clamped to 0; added to 255 they make 255, 179 and 178.
    EXPECT_THAT(converted({76, 85, 255, 255}, {2, 1}, kYUYV, kRGBA), ElementsAre(254, 0, 0, 255, 255, 179, 178, 255));
    EXPECT_THAT(converted({0, 1, 255, 128}, {2, 1}, kSub4, kRGBA), ElementsAre(0, 0, 0, 255, 179, 0, 1, 255));
    // The channels scale to 30, 62 and 31, which make the word 0xF7DF, stored low byte first.
    EXPECT_THAT(converted({254, 254, 255, 0}, {1, 1}, kRGBA, k565), ElementsAre(0xDF, 0xF7));
}

TEST(ConvertPixels, GreyIsTheRoundedWeightedSum) {
    const ImagePtr colour = noiseImage(256, 256, 1, kRGBA);
    const Bytes rgba = bytesOf(colour);
    const Bytes grey = bytesOf(colour->convertTo(kGrey));
    ASSERT_EQ(grey, Model(colour).convertedTo(kGrey));
    for (size_t i = 0; i < grey.size(); ++i) {
        // Rounding accounts for 0.5, and the rest allows for weights cut to 16 bits.
        ASSERT_NEAR(grey[i], 0.299 * rgba[4 * i] + 0.587 * rgba[4 * i + 1] + 0.114 * rgba[4 * i + 2], 0.51);
    }
}

TEST(ConvertPixels, FlatColoursSurviveARoundTrip) {
    const std::pair<PixelFormat, int> tolerances[] = {{kARGB, 0}, {kNV21, 3}, {kI420, 3}, {kSub4, 4}, {k565, 8}};
    for (const auto& [format, tolerance] : tolerances) {
        for (int i = 0; i < 216; ++i) {
            // The three calls take the base-6 digits of i, so 216 steps visit each mix of the
            // levels 0, 51, 102, 153, 204 and 255.
            const auto level = [](int step) { return static_cast<uint8_t>(step % 6 * 51); };
            const ImagePtr original = flatRGBA(3, 3, {level(i), level(i / 6), level(i / 36)});
            const Bytes back = bytesOf(original->convertTo(format)->convertTo(kRGBA));
            // The 36 bytes are nine pixels of four channels, so alpha has to survive as well.
            for (int k = 0; k < 36; ++k) ASSERT_NEAR(back.at(k), original->byteAt(k), tolerance) << format << ", " << i;
        }
    }
}

TEST(ConvertRGBToNV21, TakesOnlyASourceOfTheStatedDepth) {
    const ImagePtr rgba = noiseImage(4, 2, 1, kRGBA);
    const ImagePtr rgb = noiseImage(4, 2, 2, kRGB);
    const ImagePtr nv21 = noiseImage(4, 2, 3, kNV21);
    ASSERT_TRUE(core::convertRGBA8888ToNV21(*rgba, *nv21));
    EXPECT_EQ(bytesOf(nv21), Model(rgba).convertedTo(kNV21));
    ASSERT_TRUE(core::convertRGB888ToNV21(*rgb, *nv21));
    EXPECT_EQ(bytesOf(nv21), Model(rgb).convertedTo(kNV21));
    EXPECT_FALSE(core::convertRGBA8888ToNV21(*rgb, *nv21));
    EXPECT_FALSE(core::convertRGB888ToNV21(*rgba, *nv21));
}

// Uses whole blocks only and truncates the means. With a side of 4, a 50 x 38 image gives 12 x 9
// blocks, and the last two columns and rows are ignored.
ImagePtr blockMeansOf(const ImagePtr& image, int side) {
    const Model model(image);
    Bytes rgb;
    for (int y = 0; y + side <= image->height(); y += side) {
        for (int x = 0; x + side <= image->width(); x += side) {
            const Colour c = model.meanColour(x, y, side, 0);
            for (const int channel : {c.r, c.g, c.b}) rgb.push_back(static_cast<uint8_t>(channel));
        }
    }
    return Image::create(rgb.data(), image->width() / side, image->height() / side, kRGB);
}

TEST(ConvertPixelsReduced, ResamplesTheMeansOfTheLargestBlocksThatFitBothSides) {
    // Each case pairs a target size with the expected block side. Sides go in powers of two: for
    // 14 x 12 both ratios, 50 / 14 and 38 / 12, exceed 3, yet the side is 2. The tighter direction
    // decides, so 50 x 4 stays at 1, as does enlarging to 60 x 44.
    const std::pair<Size, int> cases[] = {{{50, 38}, 1}, {{30, 20}, 1}, {{14, 12}, 2}, {{12, 8}, 4}, {{2, 2}, 16},
                                          {{50, 4}, 1},  {{4, 30}, 1},  {{4, 16}, 2},  {{60, 44}, 1}};
    for (const auto& [to, from] : {std::pair(kGrey, kRGBA), std::pair(kGrey, k565), std::pair(kNV21, k565)}) {
        const ImagePtr source = noiseImage(50, 38, 1, from);
        for (const auto& [size, side] : cases) {
            SCOPED_TRACE(testing::Message() << to << " from " << from << " at " << size.width << " x " << size.height);
            const ImagePtr means = blockMeansOf(source, side);
            const Bytes coarse = Model(means).convertedTo(to);
            Bytes expected(planeByteSize(to, size.width, size.height));
            if (to == kNV21) {
                core::resampleNV21(coarse, means->size(), expected, size);
            } else {
                // The view takes rows before columns, the reverse of Size.
                core::resampleU8(MatrixView(coarse.data(), means->height(), means->width()), expected, size);
            }
            EXPECT_EQ(bytesOf(source->convertResized(to, size.width, size.height)), expected);
        }
    }
}

TEST(ConvertPixelsReduced, MakesAnNV21DestinationEvenUnlessItHasTheSourcesSize) {
    const ImagePtr source = noiseImage(21, 15, 1, k565);
    EXPECT_EQ(source->convertResized(kNV21, 9, 7)->size(), Size(8, 6));
    EXPECT_EQ(bytesOf(source->convertResized(kNV21, 9, 7)), bytesOf(source->convertResized(kNV21, 8, 6)));
    // At the source's own size the odd dimensions are kept and the result is the plain conversion.
    EXPECT_EQ(bytesOf(source->convertResized(kNV21, 21, 15)), bytesOf(source->convertTo(kNV21)));

    // Rounding a width of 1 down to even leaves nothing, so the call fails and must leave the
    // caller's pointer as it was.
    const ImagePtr thin = noiseImage(1, 4, 2, kNV21);
    ImagePtr destination = thin;
    EXPECT_FALSE(core::convertPixelsReduced(*source, destination));
    EXPECT_EQ(destination, thin);
}

TEST(ConvertPixelsReduced, RefusesOtherPairsAndEmptyImages) {
    EXPECT_FALSE(noiseImage(8, 8, 1, kRGBA)->convertResized(kNV21, 4, 4));
    EXPECT_FALSE(noiseImage(8, 8, 1, kBGRA)->convertResized(kGrey, 4, 4));
    EXPECT_FALSE(noiseImage(8, 8, 1, kGrey)->convertResized(kGrey, 4, 4));
    // Refused even though the size is unchanged and the plain conversion knows this pair.
    EXPECT_FALSE(noiseImage(8, 8, 1, k565)->convertResized(kRGBA, 8, 8));
    EXPECT_FALSE(noiseImage(8, 8, 1, kRGBA)->convertResized(kGrey, 0, 4));
    EXPECT_FALSE(noiseImage(8, 8, 1, kRGBA)->convertResized(kGrey, -4, 4));
    EXPECT_FALSE(noiseImage(8, 0, 1, kRGBA)->convertResized(kGrey, 4, 4));
    EXPECT_FALSE(Image::wrap(nullptr, 8, 8, kRGBA)->convertResized(kGrey, 4, 4));
}

}  // namespace
}  // namespace kelm
