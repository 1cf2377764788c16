#pragma once

#include "engine/figures/Figure.h"
#include "math/surfaces/PolygonSetSurface.h"

namespace kelm {

/// An object with one flat face for each of its reference views. It offers frames no surface.
class Polyhedron final : public Figure {
public:
    static constexpr std::string_view kName = "Polyhedron";
    static constexpr std::string_view kMeshName = "Mesh";

    [[nodiscard]] const PolygonSetSurface& faces() const { return faces_; }

    /// The faces as triangles, textured on the front with the views' images, which lie one under the other in tiles of
    /// 400 × 400. It is built on first use and lasts until the next `update`. Null if a view has no image, or one that
    /// cannot be brought into a tile.
    [[nodiscard]] const TexturedMesh* mesh() const;

    /// Takes a face from every view of the type `id`, placed by the pose of the view's camera. The database is held
    /// until the mesh has been built.
    [[nodiscard]] bool update(int id, const Ref<IFrameDB>& database) override;

    /// Copies the faces alone, so the clone's mesh has no texture.
    [[nodiscard]] std::unique_ptr<Figure> clone() const override;
    [[nodiscard]] FigureInterface queryInterface(std::string_view name) const override;

private:
    void rebuild() const;

    PolygonSetSurface faces_;
    int typeId_ = -1;
    mutable Ref<TexturedMesh> mesh_;
    mutable Ref<IFrameDB> database_;
};

}  // namespace kelm
