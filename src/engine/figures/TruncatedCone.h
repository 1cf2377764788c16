#pragma once

#include "engine/figures/Figure.h"
#include "math/surfaces/TruncatedConeSurface.h"

namespace kelm {

/// A picture wrapped once around a cylinder, which it offers as its surface.
class TruncatedCone final : public Figure {
public:
    static constexpr std::string_view kName = "TruncatedCone";

    [[nodiscard]] const TruncatedConeSurface& surface() const { return surface_; }

    /// Rolls up the view whose record index is `id`, so that its middle stays on the plane z = 1.
    [[nodiscard]] bool update(int id, const Ref<IFrameDB>& database) override;
    [[nodiscard]] std::unique_ptr<Figure> clone() const override;
    [[nodiscard]] FigureInterface queryInterface(std::string_view name) const override;

private:
    TruncatedConeSurface surface_;
};

}  // namespace kelm
