// The text forms of the fixed-size types: their `print` members as well as the stream printers.

#include "math/geometry/Printers.h"

#include <cstdio>
#include <iomanip>
#include <ostream>

#include "core/Log.h"

namespace kelm {
namespace {

void printTitle(const char* type, const char* title) {
    if (title != nullptr) std::printf("%s : %s\n", type, title);
}

// `separator` goes between components and `end` after the last, so (1, 2) with ", " and a newline
// prints "1.000000, 2.000000" and ends the line.
template <FixedVector V>
void printComponents(const V& v, const char* separator, const char* end) {
    for (int i = 0; i < kDimension<V>; ++i) std::printf("%f%s", v[i], i + 1 < kDimension<V> ? separator : end);
}

// Goes by rows, though the elements are stored by columns, so the text reads as the matrix is
// written. `rowSeparator` must bring its own line break; the last row gets a plain one.
template <typename M>
void printRows(const M& m, const char* rowSeparator) {
    for (int r = 0; r < M::kOrder; ++r) printComponents(m.row(r), ",  ", r + 1 < M::kOrder ? rowSeparator : "\n");
}

// A stream forgets its width after each number, hence the `setw` for every field. The width is a
// minimum that leaves out `suffix`, and a longer number is written whole.
template <FixedVector V>
void writeFields(std::ostream& out, const V& v, int width, const char* suffix) {
    for (int i = 0; i < kDimension<V>; ++i) out << std::setw(width) << v[i] << suffix;
}

}  // namespace

void Vector2D::print(const char* title) const {
    printTitle("Vector2D", title);
    printComponents(*this, ", ", "\n");
}

void Vector3D::print(const char* title) const {
    printTitle("Vector3D", title);
    printComponents(*this, ", ", "\n");
}

void Vector4D::print(const char* title) const {
    printTitle("Vector4D", title);
    printComponents(*this, ", ", "\n");
}

void Matrix2x2::print(const char* title) const {
    printTitle("Matrix2x2", title);
    printRows(*this, "\n");
}

void Matrix3x3::print(const char* title) const {
    printTitle("Matrix3x3", title);
    printRows(*this, ",\n");
}

void Matrix4x4::print(const char* title) const {
    printTitle("Matrix4x4", title);
    printRows(*this, ",\n");
}

// The title is required here, whereas `print` takes null and leaves it out.
void Matrix4x4::printLog(const char* title) const {
    KELM_LOG(Info, Core, "Matrix4x4 : %s\n", title);
    for (int r = 0; r < kOrder; ++r) {
        const Vector4D v = row(r);
        KELM_LOG(Info, Core, "[%.2f %.2f, %.2f, %.2f]\n", v.x, v.y, v.z, v.w);
    }
    KELM_LOG(Info, Core, "\n");
}

namespace core {

void printMatrix2x2(std::ostream& out, const Matrix2x2& m) {
    for (int r = 0; r < Matrix2x2::kOrder; ++r) {
        writeFields(out, m.row(r), 3, " ");
        out << std::endl;
    }
}

void printMatrix3x3(std::ostream& out, const Matrix3x3& m) {
    out << std::setw(3);  // Pads only the first number.
    for (int r = 0; r < Matrix3x3::kOrder; ++r) out << m(r, 0) << ' ' << m(r, 1) << ' ' << m(r, 2) << ' ' << std::endl;
}

void printMatrix4x4(std::ostream& out, const Matrix4x4& m) {
    for (int r = 0; r < Matrix4x4::kOrder; ++r) {
        // At the stream's default precision the longest float, such as -1.23457e-05, takes 12
        // characters, so 13 keeps at least a space between columns.
        writeFields(out, m.row(r), 13, "");
        out << std::endl;
    }
}

void printVector3D(std::ostream& out, const Vector3D& v) {
    out << '(' << v.x << ',' << v.y << ',' << v.z << ')';
}

void printVector4D(std::ostream& out, const Vector4D& v) {
    writeFields(out, v, 10, "");
}

void printPose(std::ostream& out, const Pose& pose) {
    out << "Angle=";
    // Computes and stores the angles when the pose lacks them, so printing a shared const pose
    // needs the lock that `Pose` asks for.
    printVector3D(out, pose.eulerAngles());
    out << " Pose=";
    printVector3D(out, pose.translation());
}

}  // namespace core
}  // namespace kelm
