// The QR decoder. A byte chooses what it reads:
// - a grid of any size and expected version, whose modules are the bits of the rest;
// - a generated symbol, of a version, level and text from the input, with modules inverted where the rest says;
// - segment data: after a version, a level, a mask and up to 64 bytes that say which codewords to change, the rest are
//   the data codewords, behind valid error correction. Then codewords are changed, no more in a block than its code
//   corrects, and the symbol must read as before.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "barcode/qr/QRDecoder.h"
#include "barcode/qr/QREncoder.h"
#include "barcode/qr/ReedSolomonCodec.h"
#include "math/Matrix.h"

namespace kelm::fuzz {
namespace {

constexpr QRLevel kLevels[] = {QRLevel::L, QRLevel::M, QRLevel::Q, QRLevel::H};
/// The bytes that say which codewords change: enough for a few blocks.
constexpr int kMaxChangeBytes = 64;

/// The text of a decoded grid, or nothing. Whatever is read must be safe to read and carry the decoder's promises.
std::optional<std::string> decoded(MatrixView<uint8_t> grid, int expectedVersion) {
    QRDecoder decoder;
    if (!decoder.decode(grid, expectedVersion)) {
        require(decoder.text().empty() && decoder.symbologyType() == BarcodeType::None, "a failed decode has no text");
        return std::nullopt;
    }
    require(!decoder.text().empty() && decoder.text().size() < QRSymbol::kTextCapacity, "a decoded text fits");
    require(decoder.version() == expectedVersion && decoder.size() == qrSizeOfVersion(expectedVersion),
            "a decoded symbol has the expected version");
    touch(decoder.modules().elements());
    return std::string(decoder.text());
}

void decodeGrid(FuzzInput& input) {
    const int rows = input.between(0, kMaxQRSize + 2);
    const int columns = input.between(0, kMaxQRSize + 2);
    const int expectedVersion = input.between(-1, kMaxQRVersion + 1);
    Matrix<uint8_t> grid(rows, columns);
    const auto bits = input.rest();
    for (size_t i = 0; i < grid.count(); ++i) {
        const size_t bit = i % (8 * std::max<size_t>(bits.size(), 1));
        grid.data()[i] = bits.empty() ? 0 : (bits[bit / 8] >> bit % 8) & 1;
    }
    decoded(grid, expectedVersion);
}

void decodeDamagedSymbol(FuzzInput& input) {
    const QRLevel level = input.oneOf(kLevels);
    const int length = input.between(1, 64);
    const auto textBytes = input.bytes(length);
    const std::optional<QREncoder> encoder =
        QREncoder::generateNew(std::string(textBytes.begin(), textBytes.end()), QRMode::Byte, level);
    if (!encoder) return;

    Matrix<uint8_t> grid(encoder->modules());
    const int expectedVersion = encoder->version() + input.between(-1, 1);
    while (!input.empty()) {
        const int module = input.between(0, static_cast<int>(grid.count()) - 1);
        grid.data()[module] ^= 1;
    }
    decoded(grid, expectedVersion);
}

/// A symbol put together from its data codewords.
class SegmentSymbol : public QRSymbol {
public:
    SegmentSymbol(int version, QRLevel level, int mask) {
        setVersion(version);
        ecLevel_ = level;
        mask_ = mask;
        codewords_.assign(blockLayout().totalCodewords, 0);
        markFunctionPatterns();
    }

    [[nodiscard]] std::span<uint8_t> data() { return dataCodewords(); }

    void protect() {
        require(errorCorrection_.encode(dataCodewords(), version_, ecLevel_, ecCodewords()), "the data can be encoded");
    }

    /// Changes codewords at no more places in a block than its code corrects. A change of 0 changes nothing.
    void damage(FuzzInput& input) {
        const QRBlockLayout layout = blockLayout();
        for (int block = 0; block < layout.blockCount && !input.empty(); ++block) {
            const int changes = input.between(0, layout.correctablePerBlock);
            for (int change = 0; change < changes; ++change) {
                const int k = input.between(0, layout.dataLength(block) + layout.ecPerBlock - 1);
                codewords_[storedInBlock(layout, block, k)] ^= input.number<uint8_t>();
            }
        }
    }

    MatrixView<uint8_t> render() {
        placeCodewords();
        applyFormat();
        return {modules_.data(), size_, size_};
    }

private:
    /// The index in memory of the `k`-th codeword of a block, its error-correction codewords after its data.
    static int storedInBlock(const QRBlockLayout& layout, int block, int k) {
        int firstData = 0;
        for (int b = 0; b < block; ++b) firstData += layout.dataLength(b);
        if (k < layout.dataLength(block)) return firstData + k;
        return layout.dataCodewords() + block * layout.ecPerBlock + k - layout.dataLength(block);
    }

    ReedSolomonCodec errorCorrection_;
};

void decodeSegments(FuzzInput& input) {
    const int version = input.between(1, kMaxQRVersion);
    const QRLevel level = input.oneOf(kLevels);
    const int mask = input.between(0, kQRMaskCount - 1);
    const auto changes = input.bytes(input.between(0, kMaxChangeBytes));
    SegmentSymbol symbol(version, level, mask);

    const std::span<uint8_t> data = symbol.data();
    const auto given = input.bytes(data.size());
    std::copy(given.begin(), given.end(), data.begin());
    symbol.protect();
    const std::optional<std::string> clean = decoded(symbol.render(), version);

    FuzzInput changeInput(changes.data(), changes.size());
    symbol.damage(changeInput);
    require(decoded(symbol.render(), version) == clean, "correctable errors do not change what is read");
}

constexpr void (*kReaders[])(FuzzInput&) = {decodeGrid, decodeDamagedSymbol, decodeSegments};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    input.oneOf(kReaders)(input);
    return 0;
}

}  // namespace kelm::fuzz
