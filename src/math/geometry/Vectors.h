#pragma once

#include <cmath>
#include <concepts>

namespace kelm {

/// A point or direction of the plane. Like its larger siblings it starts as zero, and takes `+`, `-` and `*` or `/`
/// with a scalar. `==` is exact.
struct Vector2D {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2D() = default;
    constexpr Vector2D(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }
    constexpr bool operator==(const Vector2D&) const = default;

    constexpr Vector2D operator+(const Vector2D& v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2D operator-(const Vector2D& v) const { return {x - v.x, y - v.y}; }
    constexpr Vector2D operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2D operator/(float s) const { return {x / s, y / s}; }

    [[nodiscard]] constexpr float dot(const Vector2D& v) const { return x * v.x + y * v.y; }
    /// The z of the cross product: positive when `v` lies counter-clockwise of this vector, with y pointing up.
    [[nodiscard]] constexpr float cross(const Vector2D& v) const { return x * v.y - y * v.x; }
    [[nodiscard]] constexpr float squaredLength() const { return dot(*this); }
    [[nodiscard]] float length() const { return std::hypot(x, y); }
    /// The angle from the x axis, in radians within [-π, π].
    [[nodiscard]] float angle() const { return std::atan2(y, x); }

    /// Writes the title, if any, and the components to standard output.
    void print(const char* title = nullptr) const;
};

/// A point or direction of space, or a homogeneous point of the plane.
struct Vector3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3D() = default;
    constexpr Vector3D(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}
    constexpr Vector3D(const Vector2D& v, float zValue) : x(v.x), y(v.y), z(zValue) {}

    constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    constexpr bool operator==(const Vector3D&) const = default;

    constexpr Vector3D operator+(const Vector3D& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3D operator-(const Vector3D& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3D operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3D operator/(float s) const { return {x / s, y / s, z / s}; }

    [[nodiscard]] constexpr float dot(const Vector3D& v) const { return x * v.x + y * v.y + z * v.z; }
    /// `dot` in double precision.
    [[nodiscard]] constexpr double preciseDot(const Vector3D& v) const {
        return double{x} * v.x + double{y} * v.y + double{z} * v.z;
    }
    [[nodiscard]] constexpr Vector3D cross(const Vector3D& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    [[nodiscard]] constexpr float squaredLength() const { return dot(*this); }
    [[nodiscard]] float length() const { return std::sqrt(squaredLength()); }
    /// The unit vector of this direction, by `core::invSqrt`. A vector too short to have a direction (its inverse
    /// length is 1e7 or more) is returned as it is.
    [[nodiscard]] Vector3D normalized() const;

    [[nodiscard]] constexpr Vector2D xy() const { return {x, y}; }
    /// The plane point (x / z, y / z); infinite or NaN for z = 0.
    [[nodiscard]] constexpr Vector2D toVector2D() const { return xy() / z; }

    /// Writes the title, if any, and the components to standard output.
    void print(const char* title = nullptr) const;
};

/// A homogeneous point of space.
struct Vector4D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4D() = default;
    constexpr Vector4D(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}
    constexpr Vector4D(const Vector3D& v, float wValue) : x(v.x), y(v.y), z(v.z), w(wValue) {}

    constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr bool operator==(const Vector4D&) const = default;

    constexpr Vector4D operator+(const Vector4D& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vector4D operator-(const Vector4D& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr Vector4D operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4D operator/(float s) const { return {x / s, y / s, z / s, w / s}; }

    [[nodiscard]] constexpr float dot(const Vector4D& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    [[nodiscard]] constexpr float squaredLength() const { return dot(*this); }
    [[nodiscard]] float length() const { return std::sqrt(squaredLength()); }

    [[nodiscard]] constexpr Vector3D xyz() const { return {x, y, z}; }
    /// The point (x / w, y / w, z / w); infinite or NaN for w = 0.
    [[nodiscard]] constexpr Vector3D toVector3D() const { return xyz() / w; }

    /// Writes the title, if any, and the components to standard output.
    void print(const char* title = nullptr) const;
};

template <typename V>
concept FixedVector = std::same_as<V, Vector2D> || std::same_as<V, Vector3D> || std::same_as<V, Vector4D>;

/// The number of components of a fixed vector.
template <FixedVector V>
inline constexpr int kDimension = sizeof(V) / sizeof(float);

template <FixedVector V>
constexpr V operator-(const V& v) {
    return v * -1.0f;
}

template <FixedVector V>
constexpr V operator*(float s, const V& v) {
    return v * s;
}

template <FixedVector V>
constexpr V& operator+=(V& v, const V& other) {
    return v = v + other;
}

template <FixedVector V>
constexpr V& operator-=(V& v, const V& other) {
    return v = v - other;
}

template <FixedVector V>
constexpr V& operator*=(V& v, float s) {
    return v = v * s;
}

template <FixedVector V>
constexpr V& operator/=(V& v, float s) {
    return v = v / s;
}

/// Whether no component is infinite or NaN.
template <FixedVector V>
[[nodiscard]] bool isFinite(const V& v) {
    for (int i = 0; i < kDimension<V>; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

}  // namespace kelm
