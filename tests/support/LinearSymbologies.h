#pragma once

#include "barcode/BarcodeType.h"
#include "barcode/linear/Code128Symbology.h"
#include "barcode/linear/Code25Symbology.h"
#include "barcode/linear/Code39Symbology.h"
#include "barcode/linear/EanUpcSymbology.h"

namespace kelm::test {

/// The symbology that reads and draws a linear type; that of EAN and UPC for any other type.
inline const LinearSymbology& symbologyOf(BarcodeType type) {
    static const EanUpcSymbology eanUpc;
    static const Code25Symbology code25;
    static const Code39Symbology code39;
    static const Code128Symbology code128;
    switch (type) {
        case BarcodeType::Code25: return code25;
        case BarcodeType::Code39: return code39;
        case BarcodeType::Code128: return code128;
        default: return eanUpc;
    }
}

}  // namespace kelm::test
