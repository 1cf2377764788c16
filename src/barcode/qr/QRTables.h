#pragma once

#include <cstdint>
#include <span>

// The constants of QR Code, Model 2 (ISO/IEC 18004). Nothing here checks a version or a level: see `isQRVersion` and
// `isQRLevel`.

namespace kelm {

inline constexpr int kMaxQRVersion = 40;

/// From this version on a symbol states its version in two blocks of 18 modules.
inline constexpr int kFirstQRVersionWithInfo = 7;

/// The data and error-correction codewords of the largest symbol.
inline constexpr int kMaxQRCodewords = 3706;
/// The most blocks that a symbol divides them into, at version 40 and level H.
inline constexpr int kMaxQRBlocks = 81;

[[nodiscard]] constexpr bool isQRVersion(int version) {
    return version >= 1 && version <= kMaxQRVersion;
}

/// The side of a symbol in modules.
[[nodiscard]] constexpr int qrSizeOfVersion(int version) {
    return 4 * version + 17;
}

inline constexpr int kMaxQRSize = qrSizeOfVersion(kMaxQRVersion);

/// The error-correction levels, with the indices that callers see in the per-object parameter "QRErrorCorrection".
enum class QRLevel : uint8_t { L = 0, M = 1, Q = 2, H = 3 };

[[nodiscard]] constexpr bool isQRLevel(QRLevel level) {
    return level <= QRLevel::H;
}

/// The mode indicators that this library knows, one of which opens every segment of the data.
enum class QRMode : uint8_t { Terminator = 0, Numeric = 1, Alphanumeric = 2, Byte = 4, Eci = 7 };

inline constexpr int kQRModeBits = 4;

/// The width of the character count that follows a numeric, alphanumeric or byte mode indicator.
[[nodiscard]] int qrCountBits(QRMode mode, int version);

/// How a symbol's codewords divide into Reed-Solomon blocks.
///
/// In memory the data codewords lie block after block, and so do the error-correction codewords. The last blocks may
/// hold one data codeword more than the first.
struct QRBlockLayout {
    int totalCodewords = 0;
    int blockCount = 0;
    int ecPerBlock = 0;
    int correctablePerBlock = 0;

    [[nodiscard]] static QRBlockLayout of(int version, QRLevel level);

    [[nodiscard]] int ecCodewords() const { return blockCount * ecPerBlock; }
    [[nodiscard]] int dataCodewords() const { return totalCodewords - ecCodewords(); }

    [[nodiscard]] int shortBlockCount() const { return blockCount - totalCodewords % blockCount; }
    [[nodiscard]] int dataLength(int block) const {
        return totalCodewords / blockCount - ecPerBlock + (block >= shortBlockCount() ? 1 : 0);
    }

    /// Calls `visit(stored, placed)` for every codeword. `stored` is its index in memory, with the error-correction
    /// codewords behind the data; `placed` is its index in the symbol, where the blocks are interleaved.
    template <typename Visitor>
    void forEachCodeword(Visitor visit) const {
        const int shortLength = dataLength(0);
        const int shortBlocks = shortBlockCount();
        int stored = 0;
        for (int block = 0; block < blockCount; ++block) {
            for (int i = 0; i < shortLength; ++i) visit(stored++, i * blockCount + block);
            if (block >= shortBlocks) visit(stored++, shortLength * blockCount + block - shortBlocks);
        }
        const int firstEc = stored;
        for (int block = 0; block < blockCount; ++block) {
            for (int i = 0; i < ecPerBlock; ++i) visit(stored++, firstEc + i * blockCount + block);
        }
    }
};

/// The rows, which are also the columns, on which alignment patterns are centred; ascending, none for version 1.
[[nodiscard]] std::span<const uint8_t> qrAlignmentCoordinates(int version);

}  // namespace kelm
