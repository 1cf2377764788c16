/*
 * Lays matrices over raw byte spans and fills, crops and pads planes through them. The matrices
 * made here do not own their pixels: writing to one, or to a window of it, changes the caller's
 * bytes. Cropping and padding both choose a window and leave the transfer to `copyRows`, which
 * goes row by row because the two sides may differ in row stride.
 */
#include "image/filters/PlaneOperations.h"

#include <cassert>

namespace kelm::core {
namespace {

Size chromaExtent(Size image) {
    // The width counts bytes, two to a pair, and an odd last column or row has no chroma: 5 × 5
    // pixels give 4 × 2.
    return {image.width / 2 * 2, image.height / 2};
}

void copyRows(MatrixView<uint8_t> source, Matrix<uint8_t> destination) {
    if (source.empty()) return;
    for (int y = 0; y < source.rows(); ++y) std::copy_n(source.row(y), source.cols(), destination.row(y));
}

}  // namespace

MatrixView<uint8_t> planeOver(std::span<const uint8_t> bytes, Size size) {
    const MatrixView plane(bytes.data(), size.height, size.width);
    assert(plane.count() <= bytes.size());
    return plane;
}

Matrix<uint8_t> writablePlaneOver(std::span<uint8_t> bytes, Size size) {
    auto plane = Matrix<uint8_t>::view(bytes.data(), size.height, size.width);
    assert(plane.count() <= bytes.size());
    return plane;
}

MatrixView<uint8_t> chromaOfNV21(std::span<const uint8_t> image, Size size) {
    // The chroma starts right after the full luminance, odd sizes included: at byte 25 for 5 × 5
    // pixels.
    return planeOver(image.subspan(planeOver(image, size).count()), chromaExtent(size));
}

Matrix<uint8_t> writableChromaOfNV21(std::span<uint8_t> image, Size size) {
    return writablePlaneOver(image.subspan(planeOver(image, size).count()), chromaExtent(size));
}

void fillBorder(Matrix<uint8_t>& plane, uint8_t value, int width) {
    if (width <= 0) return;
    const int rows = plane.rows();
    const int cols = plane.cols();
    // The windows overlap in the corners, which is harmless as all write the same value. `width`
    // must not exceed either side, or they would start outside the plane.
    plane.window(0, 0, width, cols).fill(value);
    plane.window(rows - width, 0, width, cols).fill(value);
    plane.window(0, 0, rows, width).fill(value);
    plane.window(0, cols - width, rows, width).fill(value);
}

void copyRegion(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size, Point2D origin) {
    copyRows(source.window(origin.y, origin.x, size.height, size.width), writablePlaneOver(destination, size));
}

void padCentred(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size) {
    assert(source.cols() <= size.width && source.rows() <= size.height);
    // Halving rounds down: 3 columns in 8 leave 2 on the left and 3 on the right.
    const int left = (size.width - source.cols()) / 2;
    const int top = (size.height - source.rows()) / 2;

    Matrix<uint8_t> padded = writablePlaneOver(destination, size);
    padded.fill(0);
    copyRows(source, padded.window(top, left, source.rows(), source.cols()));
}

bool padCentredChecked(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size) {
    // Tests in every build what `padCentred` only asserts, and before the destination is zeroed.
    if (source.cols() > size.width || source.rows() > size.height) return false;
    padCentred(source, destination, size);
    return true;
}

}  // namespace kelm::core
