/*
 * Derives a cylinder from the first corner of a view's outline, which is taken to be centred on
 * the origin, so that one corner gives both half extents.
 */
#include "engine/figures/TruncatedCone.h"

#include <cmath>

#include "engine/maps/IFrameDB.h"
#include "math/geometry/Angles.h"

namespace kelm {

bool TruncatedCone::update(int id, const Ref<IFrameDB>& database) {
    const FramePtr view = database ? database->frameAt(id) : nullptr;
    if (!view || view->outline().empty()) return false;

    const Vector3D corner = view->outline().points().front();
    // The width 2|x| becomes the circumference 2πr, hence r = |x| / π; an x of -0.5 gives about
    // 0.159.
    const float radius = std::abs(corner.x) / kPi;
    const float height = std::abs(2 * corner.y);
    surface_.set(Pose(Matrix3x3::identity(), {0.0f, -height / 2, -1.0f - radius}), radius, height, radius);
    return true;
}

std::unique_ptr<Figure> TruncatedCone::clone() const {
    return std::make_unique<TruncatedCone>(*this);
}

FigureInterface TruncatedCone::queryInterface(std::string_view name) const {
    if (name == kName) return {.figure = this};
    if (name == kSurfaceName) return {.surface = &surface_};
    return {};
}

}  // namespace kelm
