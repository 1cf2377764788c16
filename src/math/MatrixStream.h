#pragma once

#include <iosfwd>

#include "math/Matrix.h"
#include "math/Vector.h"

/// The stored forms of float vectors and matrices, little-endian: the length, or the rows and the columns, as
/// `int32_t`, then the elements, row by row. A reader that meets a negative or overflowing size or the end of the
/// stream leaves its object empty and the stream failed.
namespace kelm::core {

void writeVector(std::ostream& stream, VectorView<float> vector);

/// Sets the length as `Vector::resize` does.
void readVector(std::istream& stream, Vector<float>& vector);

void writeMatrix(std::ostream& stream, MatrixView<float> matrix);

/// Sets the shape as `Matrix::reshape` does.
void readMatrix(std::istream& stream, Matrix<float>& matrix);

/// Text for debugging, in the stream's own number format: a line for each row, in fields of 13 characters and a blank.
void printMatrix(std::ostream& stream, MatrixView<float> matrix);

}  // namespace kelm::core
