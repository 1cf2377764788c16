#pragma once

/// @file
/// Generates QR codes.

#include <stdint.h>

#include "kelm/export.h"
#include "kelm/image.h"

/// How the text is encoded. Any other value means `KELM_QR_MODE_ALPHANUMERIC`.
enum {
    KELM_QR_MODE_ALPHANUMERIC = 0,  ///< Digits, letters, the space and $%*+-./: only. Small letters become capitals.
    KELM_QR_MODE_BYTE = 1,          ///< The bytes as they are. The recognizer reads them back if they are UTF-8.
    KELM_QR_MODE_UTF8 = 2           ///< The same, behind a byte-order mark if one is asked for.
};

/// How much of the symbol may be lost. Any other value means `KELM_QR_LEVEL_L`.
enum {
    KELM_QR_LEVEL_L = 0,  ///< About 7 %. Holds up to 2,953 bytes.
    KELM_QR_LEVEL_M = 1,  ///< About 15 %.
    KELM_QR_LEVEL_Q = 2,  ///< About 25 %.
    KELM_QR_LEVEL_H = 3   ///< About 30 %.
};

typedef struct kelm_barcode_generator kelm_barcode_generator;

/// A new generator, which the caller releases; null when memory runs out.
KELM_API kelm_barcode_generator* kelm_vision_barcode_generator_init(void);

/// Null is ignored. The images that the generator made stay valid.
KELM_API void kelm_vision_barcode_generator_release(kelm_barcode_generator* generator);

/// Draws the smallest QR code that holds the zero-terminated `text`, in which carriage returns become line feeds.
/// `byte_order_mark` counts in `KELM_QR_MODE_UTF8` only.
///
/// The image is in `KELM_FORMAT_GRAY8`, 0 on 255, with 4 pixels to a module and a margin of 4 modules: a square of
/// (4 × version + 25) × 4 pixels. The caller frees it with `kelm_image_release`.
/// Null for a text that is too long, or that the mode cannot carry.
KELM_API kelm_image* kelm_vision_barcode_generator_create_qr_image(kelm_barcode_generator* generator, const char* text,
                                                                   int32_t mode, int32_t error_correction,
                                                                   int32_t byte_order_mark);
