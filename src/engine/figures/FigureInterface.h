#pragma once

namespace kelm {

class Figure;
class Surface;
class TexturedMesh;

/// What a figure answers for the name of an interface: itself, one of its parts, or nothing. At most one member is
/// set, and it points at something that the figure owns.
struct FigureInterface {
    const Figure* figure = nullptr;
    const Surface* surface = nullptr;
    const TexturedMesh* mesh = nullptr;

    explicit operator bool() const { return figure || surface || mesh; }
    bool operator==(const FigureInterface&) const = default;
};

}  // namespace kelm
