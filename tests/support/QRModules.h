#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/qr/QREncoder.h"
#include "math/Matrix.h"
#include "support/TestRandom.h"

namespace kelm::test {

/// The modules of the QR symbol of `text`, 0 dark and 1 light, without a quiet zone; empty when it has none.
inline Matrix<uint8_t> qrModules(std::string_view text, QRLevel level = QRLevel::M, QRMode mode = QRMode::Byte) {
    const std::optional<QREncoder> encoder = QREncoder::generateNew(text, mode, level);
    return encoder ? Matrix<uint8_t>(encoder->modules()) : Matrix<uint8_t>();
}

/// The longest text that `qrModules` puts into this version in byte mode: lower-case letters that depend on the seed.
inline std::string textFillingQRVersion(int version, QRLevel level = QRLevel::M, uint64_t seed = 1) {
    TestRandom random(seed);
    std::string text(QRBlockLayout::of(version, level).dataCodewords() - 3, ' ');
    for (char& letter : text) letter = static_cast<char>(random.integer('a', 'z'));
    return text;
}

/// Modules from a picture of them, in which '#' is dark.
inline Matrix<uint8_t> modulesFromRows(const std::vector<std::string_view>& rows) {
    Matrix<uint8_t> modules(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
    for (int i = 0; i < modules.rows(); ++i) {
        for (int j = 0; j < modules.cols(); ++j) modules(i, j) = rows[i].at(j) == '#' ? 0 : 1;
    }
    return modules;
}

}  // namespace kelm::test
