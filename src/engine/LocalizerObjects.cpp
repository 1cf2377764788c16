/*
 * Answers a named question about one tracked target, picked by its index. The target's figure is
 * asked first, then the engine, the target's module and the picture or polyhedron interface of the
 * figure; a name that is still unanswered is taken for an interface of the figure itself. What
 * does not apply, such as the edges of a figure that is no polyhedron, comes back as nothing.
 * Edges and triangles are flattened into plain lists of floats.
 */
#include <vector>

#include "engine/LocalizerImpl.h"
#include "engine/ParamId.h"
#include "engine/figures/ImageFigure.h"
#include "engine/figures/Polyhedron.h"

namespace kelm {
namespace {

/// Callers take an object's face to be the plane z = 0, where the engine has it on z = 1.
void appendPoint(std::vector<float>& coordinates, const Vector3D& point) {
    coordinates.insert(coordinates.end(), {point.x, point.y, point.z - 1.0f});
}

// Six floats an edge: one from (0, 0, 1) to (2, 0, 1) gives 0, 0, 0, 2, 0, 0.
// "PolyhedronEdgesSize" counts edges, not floats, so 12 there goes with 72 here.
std::vector<float> edgeCoordinates(const PolygonSetSurface& faces) {
    std::vector<float> coordinates;
    for (const auto& [from, to] : faces.edges()) {
        appendPoint(coordinates, from);
        appendPoint(coordinates, to);
    }
    return coordinates;
}

std::vector<float> triangleCoordinates(const PolygonSetSurface& faces) {
    std::vector<float> coordinates;
    for (const PolygonSetSurface::Triangle& triangle : faces.triangles()) {
        for (const Vector3D& corner : triangle) appendPoint(coordinates, corner);
    }
    return coordinates;
}

}  // namespace

ParamValue Localizer::getObjectParam(int index, std::string_view name) {
    ModuleEngine& engine = impl_->engine;
    TrackedTarget* target = engine.targets().find(index);
    if (!target || !target->isTracked()) return {};
    // This tests for presence, not for truth: an integer 0 from the figure is an answer too, and
    // hides whatever the switch would say.
    if (ParamValue value = target->figureParam(name)) return value;

    const SubProcessor* module = engine.moduleAt(target->moduleIndex());
    const ImageFigure* picture = target->queryFigureInterface<ImageFigure>();
    const Polyhedron* solid = target->queryFigureInterface<Polyhedron>();

    switch (paramIdOf(name)) {
        case ParamId::ModuleName: return module ? module->name() : ParamValue();
        case ParamId::ModuleIndex: return target->moduleIndex();
        case ParamId::TypeId: return target->id();
        case ParamId::Reliability: return target->confidenceAt(engine.time());
        case ParamId::Pose: return impl_->reportedPose(*target, engine.time()).elements();
        case ParamId::Aspect: return picture ? picture->aspect() : ParamValue();
        case ParamId::PolyhedronEdgesSize: return solid ? solid->faces().edges().size() : ParamValue();
        case ParamId::PolyhedronEdges: return solid ? edgeCoordinates(solid->faces()) : ParamValue();
        case ParamId::SurfaceTrianglesCount: return solid ? solid->faces().triangles().size() : ParamValue();
        case ParamId::SurfaceTriangles: return solid ? triangleCoordinates(solid->faces()) : ParamValue();
        // The points and polygons of a scene, from "NumberOfPoints" to "PolygonVertices", end here: no figure has them.
        default: return target->queryFigure(name);
    }
}

}  // namespace kelm
