#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/BarcodeType.h"
#include "barcode/qr/QRInfoWords.h"
#include "barcode/qr/QRMasks.h"
#include "barcode/qr/QRTables.h"
#include "math/Matrix.h"

namespace kelm {

/// A barcode symbol that was read or generated: its type and text and, for a QR symbol, its version, level, mask,
/// codewords and modules. It is the base of `QRDecoder` and `QREncoder`, and knows the layout that the two share.
///
/// A new symbol allocates nothing, and a reused one only when it outgrows all before it. Symbols share nothing but
/// constants, so different threads may use different ones.
class QRSymbol {
public:
    static constexpr uint8_t kDark = 0;
    static constexpr uint8_t kLight = 1;

    /// Room for any text that is read, with its terminator.
    static constexpr size_t kTextCapacity = 7092;

    /// The light margin on every side of a QR image, in modules.
    static constexpr int kQuietZone = 4;

    static constexpr int kMinPixelsPerModule = 4;

    /// Forgets the symbol, but not the height ratio.
    void reset();

    /// Becomes a linear symbol that was read elsewhere.
    void setLinearResult(std::string_view text, BarcodeType type, int moduleCount);

    [[nodiscard]] BarcodeType symbologyType() const { return symbologyType_; }

    /// The text up to its first zero byte. A terminator follows the view.
    [[nodiscard]] std::string_view text() const { return text_.c_str(); }

    /// 1 to 40; 0 when there is no QR symbol. A failed decode may leave the version, level and mask that it had read.
    [[nodiscard]] int version() const { return version_; }
    [[nodiscard]] QRLevel errorCorrectionLevel() const { return ecLevel_; }
    [[nodiscard]] int mask() const { return mask_; }

    /// The mode of the last segment.
    [[nodiscard]] QRMode mode() const { return mode_; }

    /// The side of a QR symbol, or the width of a linear one, in modules.
    [[nodiscard]] int size() const { return size_; }

    /// The `size()` × `size()` modules of a QR symbol, `kDark` or `kLight`, row after row without gaps; empty when
    /// there is none. The view lasts until the symbol changes.
    [[nodiscard]] MatrixView<uint8_t> modules() const;

    /// Sets `map` to the modules of a symbol of `version`, row after row: 1 for one that carries codewords, 0 for one
    /// of a function pattern. Empty for a version that does not exist.
    static void mapDataModules(int version, std::vector<uint8_t>& map);

    /// How alike `grid` (0 dark, anything else light) is to this QR symbol in the error-correction codewords: the
    /// least share of alike modules over the blocks. Two texts that differ at all differ in about half of those of some
    /// block, however much alike the rest of their symbols are. 0 without a QR symbol or for a grid too small.
    [[nodiscard]] float leastBlockAgreement(MatrixView<uint8_t> grid) const;

    /// Height over width: 1 for a QR symbol, 0.4 for a generated linear one, and as measured for one that was read.
    [[nodiscard]] float heightRatio() const { return heightRatio_; }
    void setHeightRatio(float ratio) { heightRatio_ = ratio; }

    /// The size of the symbol's image in pixels. A QR image includes its quiet zone; a linear one has a pixel for
    /// each module.
    [[nodiscard]] int imageWidth() const;
    [[nodiscard]] int imageHeight() const;

protected:
    QRSymbol() = default;

    /// Takes a version from 1 to 40 and sizes the grid for it. What the modules then hold is unspecified.
    void setVersion(int version);

    [[nodiscard]] uint8_t& moduleAt(ModulePosition at) { return modules_[at.row * size_ + at.column]; }
    [[nodiscard]] uint8_t moduleAt(ModulePosition at) const { return modules_[at.row * size_ + at.column]; }

    [[nodiscard]] QRBlockLayout blockLayout() const { return QRBlockLayout::of(version_, ecLevel_); }

    /// The two parts of `codewords_`, which must have the size of the block layout.
    [[nodiscard]] std::span<uint8_t> dataCodewords();
    [[nodiscard]] std::span<uint8_t> ecCodewords();

    /// Works out which modules of this version carry codewords. The next three operations rely on it.
    void markFunctionPatterns();

    /// Interleaves the codewords and writes them, masked, to the data modules. Modules left over get 0 bits.
    void placeCodewords();

    /// The reverse: fills the codewords from the data modules.
    void extractCodewords();

    /// Puts placed codewords under another mask, and states that mask in the format information.
    void changeMask(int mask);

    /// Writes the format and version information and the light modules of the function patterns. The dark ones are left
    /// as they are.
    void applyFormat();

    BarcodeType symbologyType_ = BarcodeType::None;
    std::string text_;
    QRMode mode_ = QRMode::Terminator;
    int version_ = 0;
    int size_ = 0;
    QRLevel ecLevel_ = QRLevel::L;
    int mask_ = 0;
    int pixelsPerModule_ = kMinPixelsPerModule;
    float heightRatio_ = 1;

    std::vector<uint8_t> codewords_;  ///< Data, then error correction, each block after block.
    std::vector<uint8_t> modules_;

private:
    /// Calls `visit(index, maskBit)` for the data modules, by their index in `modules_`, in the order of the bits that
    /// they carry.
    template <typename Visitor>
    void forEachDataModule(Visitor visit) const;

    void writeFormatInfo();
    void writeVersionInfo();
    void lightenFunctionPatterns();

    std::vector<uint8_t> functionMap_;  ///< 1 for a data module, 0 for one of a function pattern.
};

}  // namespace kelm
