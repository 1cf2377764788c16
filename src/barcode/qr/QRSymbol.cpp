/*
 * Holds one symbol as a grid of modules, a map of the modules that carry data, and the codewords,
 * and converts between grid and codewords. To build a QR symbol, `setVersion` sizes the grid and
 * `markFunctionPatterns` fills the map; then `placeCodewords` lays down the masked data,
 * `changeMask` can swap the mask in place, and `applyFormat` adds the rest. `extractCodewords` is
 * the way back. Both directions, and `leastBlockAgreement`, take their order from
 * `forEachDataModule`, so size, mask and map must belong to the same symbol whenever it runs.
 */
#include "barcode/qr/QRSymbol.h"

#include <algorithm>
#include <array>

#include "core/Saturate.h"

namespace kelm {
namespace {

/// The row and the column that hold the timing patterns.
constexpr int kTimingLine = 6;

/// The codewords in the order of the symbol, and a byte for the up to seven modules left over.
using InterleavedCodewords = std::array<uint8_t, kMaxQRCodewords + 1>;

/// Paints a square grid, clipping what lies outside it.
class GridPainter {
public:
    // The grid is a view of `cells`, so the storage must not be reallocated while the painter is
    // in use.
    GridPainter(std::span<uint8_t> cells, int size, uint8_t value)
        : grid_(Matrix<uint8_t>::view(cells.data(), size, size)), value_(value) {}

    void cell(int row, int column) { grid_(row, column) = value_; }

    void rectangle(int top, int left, int rows, int columns) {
        for (int i = top; i < top + rows; ++i) {
            for (int j = left; j < left + columns; ++j) cell(i, j);
        }
    }

    void square(ModulePosition centre, int radius) {
        rectangle(centre.row - radius, centre.column - radius, 2 * radius + 1, 2 * radius + 1);
    }

    /// The outline of `square`.
    void ring(ModulePosition centre, int radius) {
        for (int along = -radius; along <= radius; ++along) {
            for (const int across : {-radius, radius}) {
                cell(centre.row + across, centre.column + along);
                cell(centre.row + along, centre.column + across);
            }
        }
    }

private:
    Matrix<uint8_t> grid_;
    uint8_t value_;
};

template <typename Visitor>
void forEachAlignmentCentre(int version, Visitor visit) {
    const std::span<const uint8_t> lines = qrAlignmentCoordinates(version);
    for (const int row : lines) {
        for (const int column : lines) {
            const auto [low, high] = std::minmax(row, column);
            const bool onFinder = low == lines.front() && (high == lines.front() || high == lines.back());
            if (!onFinder) visit(ModulePosition{row, column});
        }
    }
}

uint8_t moduleOfBit(uint32_t word, int bit) {
    return (word >> bit & 1) != 0 ? QRSymbol::kDark : QRSymbol::kLight;
}

}  // namespace

// The module, codeword and map buffers keep their contents; version 0 is what makes `modules`
// return an empty view.
void QRSymbol::reset() {
    symbologyType_ = BarcodeType::None;
    text_.clear();
    mode_ = QRMode::Terminator;
    version_ = 0;
    size_ = 0;
    ecLevel_ = QRLevel::L;
    mask_ = 0;
}

// `reset` clears the old text before the new one is copied, so `text` must not point into it. The
// version stays 0, and `size_` becomes the image width directly, without a quiet zone.
void QRSymbol::setLinearResult(std::string_view text, BarcodeType type, int moduleCount) {
    reset();
    text_ = text.substr(0, kTextCapacity - 1);
    symbologyType_ = type;
    size_ = moduleCount;
}

MatrixView<uint8_t> QRSymbol::modules() const {
    if (symbologyType_ != BarcodeType::QR || version_ == 0) return {};
    return {modules_.data(), size_, size_};
}

int QRSymbol::imageWidth() const {
    return symbologyType_ == BarcodeType::QR && size_ != 0 ? (size_ + 2 * kQuietZone) * pixelsPerModule_ : size_;
}

int QRSymbol::imageHeight() const {
    return saturateCast<int>(static_cast<float>(imageWidth()) * heightRatio_ + 0.5f);
}

// The map of data modules is not updated here, and resizing does not clear modules that were there
// before. `markFunctionPatterns` has to follow before codewords are placed or read.
void QRSymbol::setVersion(int version) {
    const int size = qrSizeOfVersion(version);
    modules_.resize(static_cast<size_t>(size) * size);
    version_ = version;
    size_ = size;
}

std::span<uint8_t> QRSymbol::dataCodewords() {
    return std::span(codewords_).first(blockLayout().dataCodewords());
}

// Data codewords come first in the buffer and error correction last, so this is the right part
// only while the buffer has exactly the layout's total length.
std::span<uint8_t> QRSymbol::ecCodewords() {
    return std::span(codewords_).last(blockLayout().ecCodewords());
}

void QRSymbol::mapDataModules(int version, std::vector<uint8_t>& map) {
    if (!isQRVersion(version)) {
        map.clear();
        return;
    }
    const int size = qrSizeOfVersion(version);
    map.assign(static_cast<size_t>(size) * size, 1);
    GridPainter reserve(map, size, 0);

    // The finder patterns, each with its separator and its part of the format information.
    reserve.rectangle(0, 0, 9, 9);
    // The format information needs the ninth row here, but no ninth column; below, it is the other
    // way round.
    reserve.rectangle(0, size - 8, 9, 8);
    reserve.rectangle(size - 8, 0, 8, 9);

    reserve.rectangle(kTimingLine, 0, 1, size);
    reserve.rectangle(0, kTimingLine, size, 1);
    forEachAlignmentCentre(version, [&](ModulePosition centre) { reserve.square(centre, 2); });

    // Six by three modules next to each of the two outer finder patterns, in columns or rows size
    // - 11 to size - 9.
    if (version >= kFirstQRVersionWithInfo) {
        reserve.rectangle(0, size - 11, 6, 3);
        reserve.rectangle(size - 11, 0, 3, 6);
    }
}

void QRSymbol::markFunctionPatterns() {
    mapDataModules(version_, functionMap_);
}

// The bits snake through strips two modules wide, from the bottom-right corner up, down again, and so on to the left.
template <typename Visitor>
void QRSymbol::forEachDataModule(Visitor visit) const {
    const int size = size_;
    const int mask = mask_;
    const uint8_t* const carriesData = functionMap_.data();

    bool upward = true;
    for (int right = size - 1; right > 0; right -= 2, upward = !upward) {
        // The vertical timing pattern takes a whole column, so the strips shift by one from here
        // on: for size 21 they start at 20, 18, ..., 8, then 5, 3, 1.
        if (right == kTimingLine) --right;
        for (int step = 0; step < size; ++step) {
            const int row = upward ? size - 1 - step : step;
            const auto masks = qrMaskRow(row);
            for (const int column : {right, right - 1}) {
                const int index = row * size + column;
                if (carriesData[index] != 0) visit(index, masks[column] >> mask & 1);
            }
        }
    }
}

void QRSymbol::placeCodewords() {
    if (!isQRVersion(version_)) return;

    // Zero-filled, so that the modules left over after the last codeword carry 0 bits. Version 2
    // has 359 data modules: 44 codewords and 7 such bits, which come from the spare byte.
    InterleavedCodewords stream{};
    blockLayout().forEachCodeword([&](int stored, int placed) { stream[placed] = codewords_[stored]; });

    size_t bit = 0;
    forEachDataModule([&](int index, int maskBit) {
        // Most significant bit first. Where the mask inverts, `maskBit` is 0 and a 1 bit comes out
        // light; elsewhere it comes out dark.
        modules_[index] = static_cast<uint8_t>((stream[bit / 8] >> (7 - bit % 8) & 1) ^ maskBit);
        ++bit;
    });
}

void QRSymbol::extractCodewords() {
    InterleavedCodewords stream{};
    size_t bit = 0;
    uint32_t latestBits = 0;
    forEachDataModule([&](int index, int maskBit) {
        latestBits = latestBits << 1 | (modules_[index] ^ maskBit);
        // The byte is rewritten with each bit and is complete after the eighth. An incomplete last
        // one stays in the spare byte, which no codeword is taken from.
        stream[bit++ / 8] = static_cast<uint8_t>(latestBits);
    });

    const QRBlockLayout layout = blockLayout();
    codewords_.resize(layout.totalCodewords);
    layout.forEachCodeword([&](int stored, int placed) { codewords_[stored] = stream[placed]; });
}

float QRSymbol::leastBlockAgreement(MatrixView<uint8_t> grid) const {
    if (symbologyType_ != BarcodeType::QR || grid.rows() < size_ || grid.cols() < size_) return 0;
    const QRBlockLayout layout = blockLayout();

    std::array<int, kMaxQRBlocks> alike{};
    std::array<int, kMaxQRBlocks> counted{};
    int bit = 0;
    forEachDataModule([&](int index, int /*maskBit*/) {
        // Only error-correction codewords count; data before them and leftover modules after them
        // are skipped. They are interleaved one per block, so with 4 blocks the codeword at 5
        // belongs to block 1.
        const int placed = bit++ / 8 - layout.dataCodewords();
        if (placed < 0 || placed >= layout.ecCodewords()) return;
        const auto block = static_cast<size_t>(placed % layout.blockCount);
        const uint8_t value = grid.unchecked(index / size_, index % size_) != 0 ? kLight : kDark;
        alike[block] += value == modules_[index] ? 1 : 0;
        ++counted[block];
    });

    float least = 1;
    for (size_t block = 0; block < static_cast<size_t>(layout.blockCount); ++block) {
        least = std::min(least, static_cast<float>(alike[block]) / static_cast<float>(counted[block]));
    }
    return least;
}

// Flips only the data modules on which the old and new mask disagree, so codewords need not be
// placed again. From mask 0 to 3, `both` is 0b1001; a mask byte of 0x27 has just bit 0 of these,
// so the module flips. With an unchanged mask `both` is 0 and nothing flips.
void QRSymbol::changeMask(int mask) {
    // The two masks differ where exactly one of their two bits is set.
    const auto both = static_cast<uint8_t>(1 << mask_ ^ 1 << mask);
    const int size = size_;
    for (int i = 0; i < size; ++i) {
        const uint8_t* masks = qrMaskRow(i).data();
        const uint8_t* carriesData = &functionMap_[i * size];
        uint8_t* row = &modules_[i * size];
        for (int j = 0; j < size; ++j) {
            const uint8_t set = masks[j] & both;
            row[j] ^= carriesData[j] & (set != 0) & (set != both);
        }
    }
    // Must precede `writeFormatInfo`, which encodes `mask_`.
    mask_ = mask;
    writeFormatInfo();
}

// Function patterns are completed by painting their light modules only, so their dark ones must be
// dark already.
void QRSymbol::applyFormat() {
    writeFormatInfo();
    if (version_ >= kFirstQRVersionWithInfo) writeVersionInfo();
    lightenFunctionPatterns();
}

void QRSymbol::writeFormatInfo() {
    const uint32_t word = qrFormatWord({ecLevel_, mask_});
    for (int bit = 0; bit < kQRFormatBits; ++bit) {
        for (const ModulePosition at : qrFormatBitPositions(bit, size_)) moduleAt(at) = moduleOfBit(word, bit);
    }
}

void QRSymbol::writeVersionInfo() {
    const uint32_t word = qrVersionWord(version_);
    for (int bit = 0; bit < kQRVersionBits; ++bit) {
        for (const ModulePosition at : qrVersionBitPositions(bit, size_)) moduleAt(at) = moduleOfBit(word, bit);
    }
}

void QRSymbol::lightenFunctionPatterns() {
    GridPainter lighten(modules_, size_, kLight);

    const std::array<ModulePosition, 3> finderCentres = {{{3, 3}, {3, size_ - 4}, {size_ - 4, 3}}};
    for (const ModulePosition centre : finderCentres) {
        lighten.ring(centre, 2);
        lighten.ring(centre, 4);  // The separator.
    }
    // Odd positions are light. Those at 7 and size - 8 belong to the separators painted above, so
    // size 21 needs just 9 and 11.
    for (int along = 9; along < size_ - 9; along += 2) {
        lighten.cell(kTimingLine, along);
        lighten.cell(along, kTimingLine);
    }
    forEachAlignmentCentre(version_, [&](ModulePosition centre) { lighten.ring(centre, 1); });
}

}  // namespace kelm
