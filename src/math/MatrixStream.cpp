/*
 * Saves and restores float vectors and matrices as sizes followed by elements, and prints matrices
 * as text. Both readers pass their sizes through `readElements` and touch the target only
 * afterwards, so the sizes must be read first and in the order they were written.
 */
#include "math/MatrixStream.h"

#include <iomanip>
#include <limits>
#include <ostream>

#include "core/BinaryStream.h"

namespace kelm::core {
namespace {

std::vector<float> readElements(BinaryReader& reader, int32_t rows, int32_t cols) {
    const int64_t count = int64_t{rows} * cols;
    // The signs are tested one by one because two negative sizes have a positive product, as in -2
    // × -3 = 6.
    if (rows >= 0 && cols >= 0 && count <= std::numeric_limits<int32_t>::max()) return reader.readVector<float>(count);
    reader.fail();
    return {};
}

}  // namespace

void writeVector(std::ostream& stream, VectorView<float> vector) {
    BinaryWriter writer(stream);
    writer.write<int32_t>(vector.length());
    for (int i = 0; i < vector.length(); ++i) writer.write<float>(vector[i]);
}

void readVector(std::istream& stream, Vector<float>& vector) {
    BinaryReader reader(stream);
    const std::vector<float> elements = readElements(reader, 1, reader.read<int32_t>());
    vector.resize(static_cast<int>(elements.size()));
    vector.copyFrom({elements.data(), vector.length()});
}

void writeMatrix(std::ostream& stream, MatrixView<float> matrix) {
    BinaryWriter writer(stream);
    writer.write<int32_t>(matrix.rows());
    writer.write<int32_t>(matrix.cols());
    // A stored matrix without columns may claim any number of rows, none of which has an element to write.
    if (matrix.cols() == 0) return;
    for (int r = 0; r < matrix.rows(); ++r) {
        for (int c = 0; c < matrix.cols(); ++c) writer.write<float>(matrix.unchecked(r, c));
    }
}

void readMatrix(std::istream& stream, Matrix<float>& matrix) {
    BinaryReader reader(stream);
    const auto rows = reader.read<int32_t>();
    const auto cols = reader.read<int32_t>();
    const std::vector<float> elements = readElements(reader, rows, cols);
    // This must come before `reshape`, since rejected sizes are still in `rows` and `cols`.
    if (!reader.ok()) {
        matrix = Matrix<float>();
        return;
    }
    matrix.reshape(rows, cols);
    // A 3 × 0 matrix keeps its shape but has nothing to copy. A view that already has the stored
    // shape receives the elements in its own memory.
    if (!elements.empty()) matrix.copyFrom({elements.data(), rows, cols});
}

void printMatrix(std::ostream& stream, MatrixView<float> matrix) {
    constexpr int kFieldWidth = 13;
    for (int r = 0; r < matrix.rows(); ++r) {
        // A field width lasts for one output only, so it is set again for each element.
        for (int c = 0; c < matrix.cols(); ++c) stream << std::setw(kFieldWidth) << matrix.unchecked(r, c) << ' ';
        stream << '\n';
    }
}

}  // namespace kelm::core
