#include "features/corners/ArcTable.h"

#include <bit>

#include "core/Simd.h"

namespace kelm {
namespace {

using simd::U8x16;

constexpr uint16_t kFullCircle = 0xFFFF;

/// The points of a circle in the order in which they are read: each stage halves the gaps that the last one left.
constexpr std::array<uint16_t, 3> kStages = {0x1111, 0x4444, 0xAAAA};

template <int ArcLength>
const ArcTable& sharedTable() {
    static const ArcTable table = buildFastArcTable(ArcLength);
    return table;
}

/// Bisects for the highest threshold at which the points that differ by at least that much hold an arc.
uint8_t arcScore(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table, uint8_t threshold,
                 FeatureKind polarity) {
    U8x16 circle{};
    for (int i = 0; i < kFastCirclePoints; ++i) circle[i] = pixel[offsets[i]];
    const U8x16 centre = U8x16{} + *pixel;
    const U8x16 differences = simd::max(circle, centre) - (polarity == FeatureKind::BrightPoint ? centre : circle);

    int passing = threshold;
    int failing = kCornerScoreLevels - 1;
    while (failing - passing > 1) {
        const auto middle = static_cast<uint8_t>((passing + failing) / 2);
        (table[simd::laneBits(differences >= middle)] != 0 ? passing : failing) = middle;
    }
    return static_cast<uint8_t>(passing);
}

void fastArcScanRow(MatrixView<uint8_t> window, int y, CircleOffsets offsets, const ArcTable& table, uint8_t threshold,
                    ArcScoring scoring, std::vector<CornerCandidate>& corners) {
    for (int x = kFastRadius; x < window.cols() - kFastRadius; ++x) {
        const uint8_t* pixel = window.row(y) + x;
        const ArcTestResult test = fastArcTest(pixel, offsets, table, threshold);
        if (test.arc == 0) continue;

        const FeatureKind polarity = table[test.brightMask] != 0 ? FeatureKind::BrightPoint : FeatureKind::DarkPoint;
        const int score = scoring == ArcScoring::Scored ? arcScore(pixel, offsets, table, threshold, polarity) : 0;
        corners.emplace_back(Point2D(x, y), score, polarity);
    }
}

}  // namespace

ArcTable buildFastArcTable(int arcLength) {
    // Each run is laid out to end just below the top bit, with a clear bit on either side and every combination of
    // the bits under those, and is then turned round the circle. No mask has room for two runs.
    constexpr int kEnd = kFastCirclePoints - 1;
    ArcTable table{};
    for (int start = kEnd - arcLength; start >= 0; --start) {
        const int run = (1 << kEnd) - (1 << start);
        const int combinations = start > 0 ? 1 << (start - 1) : 1;
        for (int freeBits = 0; freeBits < combinations; ++freeBits) {
            for (int turn = 0; turn < kFastCirclePoints; ++turn) {
                table[std::rotl(static_cast<uint16_t>(run | freeBits), turn)] =
                    static_cast<uint8_t>((kEnd + turn) % kFastCirclePoints << 4 | (start + turn) % kFastCirclePoints);
            }
        }
    }
    table[kFullCircle] = 0x11;
    return table;
}

const ArcTable& fastArcTable(int arcLength) {
    switch (arcLength) {
        case 10: return sharedTable<10>();
        case 11: return sharedTable<11>();
        case 12: return sharedTable<12>();
        default: return sharedTable<9>();
    }
}

ArcTestResult fastArcTest(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table, uint8_t threshold) {
    const int darkLimit = *pixel - threshold;
    const int brightLimit = *pixel + threshold;

    // A point counts as passing until it is read, so a stage that leaves no arc settles the matter.
    ArcTestResult result{.darkMask = kFullCircle, .brightMask = kFullCircle};
    for (const uint16_t stage : kStages) {
        for (unsigned points = stage; points != 0; points &= points - 1) {
            const int i = std::countr_zero(points);
            const int value = pixel[offsets[i]];
            result.darkMask ^= (value > darkLimit ? 1 : 0) << i;
            result.brightMask ^= (value < brightLimit ? 1 : 0) << i;
        }
        result.arc = table[result.darkMask] | table[result.brightMask];
        if (result.arc == 0) break;
    }
    return result;
}

uint8_t fastArcScoreBright(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table, uint8_t threshold) {
    return arcScore(pixel, offsets, table, threshold, FeatureKind::BrightPoint);
}

uint8_t fastArcScoreDark(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table, uint8_t threshold) {
    return arcScore(pixel, offsets, table, threshold, FeatureKind::DarkPoint);
}

uint8_t fastArcScore(const uint8_t* pixel, CircleOffsets offsets, const ArcTable& table, uint8_t threshold) {
    const bool hasDarkArc = table[fastArcTest(pixel, offsets, table, threshold).darkMask] != 0;
    return hasDarkArc ? fastArcScoreDark(pixel, offsets, table, threshold)
                      : fastArcScoreBright(pixel, offsets, table, threshold);
}

std::vector<CornerCandidate> fastArcDetect(MatrixView<uint8_t> window, const ArcTable& table, uint8_t threshold,
                                           ArcScoring scoring) {
    const auto offsets = fastCircleOffsets(window.rowStride());
    std::vector<CornerCandidate> corners;
    for (int y = kFastRadius; y < window.rows() - kFastRadius; ++y) {
        fastArcScanRow(window, y, offsets, table, threshold, scoring, corners);
    }
    return corners;
}

std::vector<CornerCandidate> fastArcDetectAndSuppress(MatrixView<uint8_t> window, const ArcTable& table,
                                                      uint8_t threshold, NonmaxType nonmaxType) {
    std::vector<CornerCandidate> corners = fastArcDetect(window, table, threshold, ArcScoring::Scored);
    suppressNonmaxima(corners, nonmaxType);
    return corners;
}

}  // namespace kelm
