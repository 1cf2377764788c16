#pragma once

/// @file
/// Reads QR and linear barcodes from a stream of camera frames.
///
/// Set the frame size, then for each frame call `kelm_vision_barcode_recognizer_process` and read the results by index.
/// A frame yields at most one code, and a code is reported for exactly those frames in which it was decoded.
///
/// A region is (left, top, right, bottom) in pixels from the frame's top-left corner.

#include <stdint.h>

#include "kelm/export.h"

/// Which codes are looked for. Any other value means `KELM_DETECT_ALL`.
enum {
    KELM_DETECT_ALL = 0,
    KELM_DETECT_LINEAR = 1,  ///< EAN-8, EAN-13, UPC-A, UPC-E, Interleaved 2 of 5, Code 39 and Code 128.
    KELM_DETECT_QR = 2
};

typedef struct kelm_barcode_recognizer kelm_barcode_recognizer;

/// A new recognizer, which the caller releases; null on failure.
///
/// `use_tracker` has no visible effect: there is no tracker for barcodes, so every frame is searched afresh.
KELM_API kelm_barcode_recognizer* kelm_vision_barcode_recognizer_init(int32_t use_tracker, int32_t detection_mode);

/// Null is ignored.
KELM_API void kelm_vision_barcode_recognizer_release(kelm_barcode_recognizer* recognizer);

/// Sets the size in pixels of the frames to come, from 7 × 7 to 2560 × 1920. Returns 0, or -1 with the old size kept.
KELM_API int32_t kelm_vision_barcode_recognizer_set_frame_size(kelm_barcode_recognizer* recognizer, uint32_t width,
                                                               uint32_t height);

/// Searches only this region from now on. An empty or inverted one brings back the whole frame.
/// Returns 0, or -1 before a frame size is set and for a value that is not finite.
KELM_API int32_t kelm_vision_barcode_recognizer_set_roi(kelm_barcode_recognizer* recognizer, const float roi[4]);

/// Writes the region that is searched. Returns 0, or -1 while none is set.
KELM_API int32_t kelm_vision_barcode_recognizer_get_roi(const kelm_barcode_recognizer* recognizer, float roi[4]);

/// Writes the region of a code that the last frame showed but did not yield, which is worth focusing the camera on.
/// Returns 0, or -1 if there is none, as after every frame that has a result.
KELM_API int32_t kelm_vision_barcode_recognizer_get_suggested_roi(const kelm_barcode_recognizer* recognizer,
                                                                  float roi[4]);

/// Searches a frame of width × height bytes of luminance, row after row, such as the start of an NV21 frame. They are
/// only read, and only during the call.
///
/// Returns the milliseconds that the search took, 0 or more, whether or not it found a code. Returns -1, with the
/// results of the frame before kept, on failure, as before a frame size is set.
KELM_API int32_t kelm_vision_barcode_recognizer_process(kelm_barcode_recognizer* recognizer, const uint8_t* luminance);

/// The number of results of the last frame, whose indices start at 0; -1 for a null recognizer.
KELM_API int32_t kelm_vision_barcode_recognizer_object_count(const kelm_barcode_recognizer* recognizer);

/// The zero-terminated text of a result, which belongs to the recognizer and lasts until the next frame or its release.
/// Null without such a result.
KELM_API const char* kelm_vision_barcode_recognizer_object_text(const kelm_barcode_recognizer* recognizer,
                                                                int32_t index);

/// The constant text "QR", "EAN8", "EAN13", "UPCA", "UPCE", "CODE25", "CODE39" or "CODE128".
/// Null without such a result.
KELM_API const char* kelm_vision_barcode_recognizer_object_type(const kelm_barcode_recognizer* recognizer,
                                                                int32_t index);

/// Writes the pose of a result, a 4 × 4 matrix column by column. It takes a point (x, y, 1, 1) of the code, in code
/// widths from its centre, to (X, Y, Z, 1) in front of the camera; (X / Z, Y / Z) is where the frame shows it, in frame
/// widths from the frame's centre. Returns 0, or -1 without such a result.
KELM_API int32_t kelm_vision_barcode_recognizer_transform_matrix(const kelm_barcode_recognizer* recognizer,
                                                                 int32_t index, float matrix[16]);

/// Writes (x, y) of the code's top-left, top-right, bottom-right and bottom-left corner: a QR code's own corners,
/// however it is turned, but a linear code's as they lie in the picture, whichever way the code reads (its bottom-left
/// is the corner nearest the picture's bottom-left). They are **not in pixels** but in frame widths from the frame's
/// centre: the pixel is (x × width + width / 2, y × width + height / 2).
/// Returns 0, or -1 without such a result or if a corner is not in front of the camera.
KELM_API int32_t kelm_vision_barcode_recognizer_rectangle(const kelm_barcode_recognizer* recognizer, int32_t index,
                                                          float corners[8]);
