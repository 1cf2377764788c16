#include "engine/figures/Figure.h"

#include "engine/figures/ImageFigure.h"
#include "engine/figures/Polyhedron.h"
#include "engine/figures/TruncatedCone.h"

namespace kelm {

std::unique_ptr<Figure> figureByName(std::string_view name) {
    if (name == ImageFigure::kName) return std::make_unique<ImageFigure>();
    if (name == Polyhedron::kName) return std::make_unique<Polyhedron>();
    if (name == TruncatedCone::kName) return std::make_unique<TruncatedCone>();
    return nullptr;
}

}  // namespace kelm
