#pragma once

#include "engine/figures/Figure.h"
#include "math/surfaces/ContourSurface.h"

namespace kelm {

/// A flat picture: a polygon on the plane z = 1, which it offers as its surface.
class ImageFigure : public Figure {
public:
    static constexpr std::string_view kName = "Image";

    [[nodiscard]] const ContourSurface& outline() const { return outline_; }

    /// The height over the width; 0 until it is known.
    [[nodiscard]] float aspect() const { return aspect_; }

    /// Becomes the centred rectangle of width 1 and height `aspect`. Its corners run clockwise, so it is hit by rays
    /// but covers none of a frame. False, with nothing changed, for an aspect below 0.001.
    bool setAspect(float aspect);

    /// Leaves the aspect as it is. False if there is neither an old outline nor a new one.
    bool setOutline(const ContourSurface& outline);

    /// Becomes the whole of the view whose record index is `id`.
    [[nodiscard]] bool update(int id, const Ref<IFrameDB>& database) override;
    [[nodiscard]] std::unique_ptr<Figure> clone() const override;
    [[nodiscard]] FigureInterface queryInterface(std::string_view name) const override;

private:
    ContourSurface outline_;
    float aspect_ = 0.0f;
};

}  // namespace kelm
