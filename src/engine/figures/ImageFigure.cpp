/*
 * Holds a flat picture as an outline and an aspect, set directly or taken from a database view.
 * Each way of changing it checks its input before writing, so a refusal leaves the old picture
 * whole.
 */
#include "engine/figures/ImageFigure.h"

#include "engine/maps/IFrameDB.h"

namespace kelm {

bool ImageFigure::setAspect(float aspect) {
    constexpr float kMinAspect = 0.001f;
    // The comparison is negated so that NaN, for which >= is false, is refused along with the
    // small and negative values.
    if (!(aspect >= kMinAspect)) return false;

    const float half = aspect / 2;
    aspect_ = aspect;
    outline_ = {{-0.5f, -half, 1.0f}, {-0.5f, half, 1.0f}, {0.5f, half, 1.0f}, {0.5f, -half, 1.0f}};
    return true;
}

bool ImageFigure::setOutline(const ContourSurface& outline) {
    if (outline_.empty() && outline.empty()) return false;

    outline_ = outline;
    return true;
}

bool ImageFigure::update(int id, const Ref<IFrameDB>& database) {
    const FramePtr view = database ? database->frameAt(id) : nullptr;
    if (!view) return false;

    // The view's outline is taken as it stands, not rebuilt from the aspect.
    outline_ = view->outline();
    aspect_ = 2 * view->camera().halfAspect();
    return true;
}

std::unique_ptr<Figure> ImageFigure::clone() const {
    return std::make_unique<ImageFigure>(*this);
}

FigureInterface ImageFigure::queryInterface(std::string_view name) const {
    if (name == kName) return {.figure = this};
    if (name == kSurfaceName) return {.surface = &outline_};
    return {};
}

}  // namespace kelm
