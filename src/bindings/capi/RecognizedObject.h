#pragma once

#include <cstdint>
#include <span>

#include "math/geometry/Matrix4x4.h"

namespace kelm {

/// A flat object that was found in a frame, or whose picture can be generated.
class RecognizedObject {
public:
    static constexpr int kNoId = -1;

    virtual ~RecognizedObject() = default;

    /// Its index among the engine's targets, or `kNoId`.
    [[nodiscard]] int id() const { return id_; }

    /// From the object, whose face is the plane z = 1 and has the width 1, to the camera.
    [[nodiscard]] const Matrix4x4& matrix() const { return matrix_; }

    /// Height over width; 0 if that is not known.
    [[nodiscard]] virtual float aspect() const = 0;

    /// Copies the generated picture, a byte of grey for each pixel. False, with nothing written, unless there is one,
    /// it has exactly this width and height, and `buffer` holds it.
    [[nodiscard]] virtual bool copyImage(std::span<uint8_t> buffer, int width, int height) const = 0;

protected:
    RecognizedObject() = default;
    RecognizedObject(int id, const Matrix4x4& matrix) : id_(id), matrix_(matrix) {}
    RecognizedObject(const RecognizedObject&) = default;
    RecognizedObject& operator=(const RecognizedObject&) = default;

private:
    int id_ = kNoId;
    Matrix4x4 matrix_;
};

}  // namespace kelm
