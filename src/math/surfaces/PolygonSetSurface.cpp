/*
 * Treats a set of flat polygons, each in a frame of its own, as one surface. Adding a face fixes
 * its winding and precomputes its plane in the surface's frame, and the later queries rely on
 * both. Ray and normal queries first test that plane, then carry the point into the face's frame
 * for the polygon test. Areas and outlines instead chain the poses to project each contour
 * straight into the camera, and the outline then drops shared edges and links the rest.
 */
#include "math/surfaces/PolygonSetSurface.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kelm {
namespace {

using Edge = ContourSurface::Edge;

// The result generally leaves the plane z = 1, so it serves only as a list of points and edges,
// not for area or containment.
ContourSurface inSurfaceFrame(const PolygonFace& face) {
    const Pose faceToSurface = face.pose.inverse();
    ContourSurface contour;
    for (const Vector3D& point : face.contour.points()) contour.addPoint(faceToSurface.transformPoint(point));
    return contour;
}

/// Whether a point of the face's plane, given in the surface's frame, belongs to the face.
bool contains(const PolygonFace& face, const Vector3D& point) {
    return face.contour.containsPoint2D(face.pose.transformPoint(point).toVector2D());
}

struct FaceHit {
    Vector3D point;
    Vector3D normal;
};

// Returns at the first face that matches, even if a later one is nearer to the camera.
std::optional<FaceHit> firstHit(std::span<const PolygonFace> faces, const Vector2D& imagePoint, const Pose& pose) {
    for (const PolygonFace& face : faces) {
        const std::optional<Vector3D> hit = face.plane.intersectRay(imagePoint, pose);
        if (hit && contains(face, *hit)) return FaceHit{*hit, face.plane.normal()};
    }
    return std::nullopt;
}

// Corners within 0.001 count as one, since the same corner projected through two faces can differ
// by rounding.
bool coincide(const Vector3D& a, const Vector3D& b) {
    constexpr float kMaxSquaredDistance = 1e-6f;
    return (a - b).squaredLength() < kMaxSquaredDistance;
}

/// Adds an edge, unless it is there already in either direction: then the two cancel.
void toggleEdge(std::vector<Edge>& edges, const Edge& edge) {
    // An edge met a third time is added again, so what stays is the edges met an odd number of
    // times.
    const auto twin = std::find_if(edges.begin(), edges.end(), [&](const Edge& other) {
        return (coincide(edge.from, other.from) && coincide(edge.to, other.to)) ||
               (coincide(edge.from, other.to) && coincide(edge.to, other.from));
    });
    if (twin == edges.end()) {
        edges.push_back(edge);
    } else {
        edges.erase(twin);
    }
}

/// The start points of the chain that begins with the first edge.
ContourSurface chainEdges(std::vector<Edge> edges) {
    ContourSurface contour;
    bool reversed = false;
    for (auto next = edges.begin(); next != edges.end();) {
        // Copied before the erase below, which invalidates the iterator.
        const Edge edge = reversed ? Edge{next->to, next->from} : *next;
        contour.addPoint(edge.from);
        edges.erase(next);
        next = std::find_if(edges.begin(), edges.end(), [&](const Edge& other) {
            return coincide(other.from, edge.to) || coincide(other.to, edge.to);
        });
        // An edge found by its end point is walked backwards, so that the chain continues from the
        // point just reached. Edges that never connect are left out of the contour.
        reversed = next != edges.end() && !coincide(next->from, edge.to);
    }
    return contour;
}

}  // namespace

void PolygonSetSurface::addFace(const Pose& pose, const ContourSurface& contour) {
    if (contour.empty()) return;

    PolygonFace face{pose, contour, {}};
    face.contour.makeCounterClockwise();
    const Pose faceToSurface = face.pose.inverse();
    // The normal is the face's -z axis in the surface's frame. With an identity pose it is (0, 0,
    // -1) through (0, 0, 1), so a camera at the origin looking along +z meets the front.
    face.plane.set(-faceToSurface.rotationMatrix().column(2), faceToSurface.transformPoint({0.0f, 0.0f, 1.0f}));
    faces_.push_back(std::move(face));
}

std::vector<Vector3D> PolygonSetSurface::vertices() const {
    std::vector<Vector3D> result;
    for (const PolygonFace& face : faces_) {
        // Needs a name, because points() is only a view into the contour.
        const ContourSurface contour = inSurfaceFrame(face);
        result.insert(result.end(), contour.points().begin(), contour.points().end());
    }
    return result;
}

std::vector<Edge> PolygonSetSurface::edges() const {
    std::vector<Edge> result;
    for (const PolygonFace& face : faces_) {
        for (const Edge& edge : inSurfaceFrame(face).edges()) result.push_back(edge);
    }
    return result;
}

std::vector<PolygonSetSurface::Triangle> PolygonSetSurface::triangles() const {
    std::vector<Triangle> result;
    for (const PolygonFace& face : faces_) {
        const ContourSurface contour = inSurfaceFrame(face);
        const std::span<const Vector3D> points = contour.points();
        // A square gives the corners 0, 1, 2 and 0, 2, 3. Starting at 2 yields nothing for fewer
        // than three points, and the fan fits convex faces.
        for (size_t i = 2; i < points.size(); ++i) result.push_back({points[0], points[i - 1], points[i]});
    }
    return result;
}

void PolygonSetSurface::trianglesToVector(std::vector<float>& coordinates) const {
    coordinates.clear();
    for (const Triangle& triangle : triangles()) {
        for (const Vector3D& corner : triangle) coordinates.insert(coordinates.end(), {corner.x, corner.y, corner.z});
    }
}

std::optional<ContourSurface> PolygonSetSurface::outline(const Pose& pose, const ContourSurface& clip) const {
    if (clip.empty()) return std::nullopt;

    std::vector<Edge> border;
    for (const PolygonFace& face : faces_) {
        // The combined pose leads from the camera through the surface into the face's frame.
        // Neighbouring faces thus project their common edge to nearly the same place, where the
        // two copies cancel.
        const ContourSurface image = face.contour.projectClipped(face.pose.composeInverse(pose), clip);
        for (const Edge& edge : image.edges()) toggleEdge(border, edge);
    }
    if (border.empty()) return std::nullopt;

    ContourSurface contour = chainEdges(std::move(border));
    // The chain follows the direction of whichever edge came first, so its winding is settled only
    // here.
    contour.makeCounterClockwise();
    return contour;
}

std::optional<DepthAndNormal> PolygonSetSurface::depthAndNormalAt(const Vector2D& imagePoint, const Pose& pose) const {
    if (const auto hit = firstHit(faces_, imagePoint, pose)) return seenFrom(pose, hit->point, hit->normal);
    return std::nullopt;
}

std::optional<Vector3D> PolygonSetSurface::intersectRay(const Vector2D& imagePoint, const Pose& pose) const {
    if (const auto hit = firstHit(faces_, imagePoint, pose)) return hit->point;
    return std::nullopt;
}

float PolygonSetSurface::clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const {
    float area = 0.0f;
    // Each term is at least 0, so a face seen from behind takes nothing away from the others.
    for (const PolygonFace& face : faces_) area += face.contour.clippedArea(face.pose.compose(cameraToSurface), clip);
    return area;
}

std::optional<Vector3D> PolygonSetSurface::normalAt(const Vector3D& point) const {
    for (const PolygonFace& face : faces_) {
        // On an edge between two faces, the one added first supplies the normal.
        if (face.plane.normalAt(point) && contains(face, point)) return face.plane.normal();
    }
    return std::nullopt;
}

}  // namespace kelm
