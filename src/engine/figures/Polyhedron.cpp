/*
 * Builds an object from the views of one type, and a textured mesh from those faces when it is
 * first asked for. An update collects the faces and keeps the database; the later build turns them
 * into triangles, stacks the views' images into one texture and then lets go of the database.
 * Faces and tiles match only by order: both walk the views as the database lists them, and each
 * view's six texture coordinates stand for two triangles.
 */
#include "engine/figures/Polyhedron.h"

#include <algorithm>
#include <utility>

#include "core/Saturate.h"
#include "engine/figures/TexturedMesh.h"
#include "engine/maps/IFrameDB.h"

namespace kelm {
namespace {

constexpr int kTileSide = 400;
constexpr size_t kPixelBytes = 4;
constexpr size_t kTileRowBytes = kTileSide * kPixelBytes;
constexpr size_t kTileBytes = kTileSide * kTileRowBytes;

/// Adds the triangle in both windings, of which only the front is textured.
void appendTriangle(TexturedMesh& mesh, const PolygonSetSurface::Triangle& corners) {
    const auto first = static_cast<uint32_t>(mesh.vertexCount());
    // The cross product follows the reversed order 0 2 1, which is the front face appended first.
    // Its length is not brought to 1.
    const Vector3D normal = (corners[2] - corners[1]).cross(corners[1] - corners[0]);
    for (const Vector3D& corner : corners) {
        mesh.appendVertex(corner);
        mesh.appendNormal(normal);
    }

    mesh.appendFace(first, first + 2, first + 1);
    // The front uses the same indices for texture coordinates as for vertices, so coordinate k
    // must belong to vertex k.
    mesh.appendTextureFace(first, first + 2, first + 1);
    mesh.appendFace(first, first + 1, first + 2);
    // The back has all three corners at one texture coordinate, so no picture is spread over it.
    mesh.appendTextureFace(0, 0, 0);
}

/// The view's image in RGBA and no larger than a tile; empty if it cannot be had.
ImagePtr tileImage(const FramePtr& view) {
    ImagePtr image = view ? view->image() : nullptr;
    if (image && std::max(image->width(), image->height()) > kTileSide) {
        image = image->getResized(kTileSide, kTileSide, ResizeMode::Fit);
    }
    if (image && image->format() != PIXEL_RGBA8888) image = image->convertTo(PIXEL_RGBA8888);
    return image && image->hasPixels() ? image : nullptr;
}

void copyIntoTile(const Image& image, std::span<uint8_t> tile) {
    const size_t rowBytes = image.width() * kPixelBytes;
    for (int y = 0; y < image.height(); ++y) {
        // Source rows are read as tightly packed, while the tile advances by its full width: a
        // picture 300 wide copies 1200 bytes and steps 1600.
        std::copy_n(image.data() + y * rowBytes, rowBytes, &tile[y * kTileRowBytes]);
    }
}

/// The texture coordinates of the two triangles of a face.
void appendTileCoordinates(TexturedMesh& mesh, Size imageSize, int tile, int tileCount) {
    // For a 400 × 300 image in tile 1 of 2, right is 1, top is 0.5 and bottom is 0.5 + 300 / 800 =
    // 0.875.
    const float right = static_cast<float>(imageSize.width) / kTileSide;
    const float top = static_cast<float>(tile) / static_cast<float>(tileCount);
    const float bottom = top + static_cast<float>(imageSize.height) / static_cast<float>(kTileSide * tileCount);
    const Vector2D corners[] = {{0, top}, {right, top}, {right, bottom}, {0, top}, {right, bottom}, {0, bottom}};
    for (const Vector2D& corner : corners) mesh.appendTexCoord(corner);
}

bool addTexture(TexturedMesh& mesh, IFrameDB& database, int typeId) {
    const std::vector<int> views = database.indicesOfType(typeId);
    const int tileCount = static_cast<int>(views.size());
    // A type without views is no failure; the mesh simply gets no texture.
    if (tileCount == 0) return true;

    const int height = saturateCast<int>(int64_t{kTileSide} * tileCount);
    ImagePtr texture = Image::create(nullptr, kTileSide, height, PIXEL_RGBA8888);
    if (!texture) return false;
    const std::span<uint8_t> pixels = texture->writableElements<uint8_t>();
    // An image smaller than its tile leaves a margin, which stays transparent black.
    std::fill(pixels.begin(), pixels.end(), 0);

    for (int tile = 0; tile < tileCount; ++tile) {
        const ImagePtr image = tileImage(database.frameAt(views[tile]));
        if (!image) return false;
        copyIntoTile(*image, pixels.subspan(tile * kTileBytes, kTileBytes));
        appendTileCoordinates(mesh, image->size(), tile, tileCount);
    }
    mesh.setTexture(std::move(texture));
    return true;
}

}  // namespace

const TexturedMesh* Polyhedron::mesh() const {
    if (!mesh_) rebuild();
    return mesh_.get();
}

void Polyhedron::rebuild() const {
    Ref<TexturedMesh> built = makeRef<TexturedMesh>();
    for (const PolygonSetSurface::Triangle& triangle : faces_.triangles()) appendTriangle(*built, triangle);
    // On failure neither member has changed, so the next call to mesh() tries again with the same
    // database.
    if (database_ && !addTexture(*built, *database_, typeId_)) return;

    mesh_ = std::move(built);
    database_.reset();
}

bool Polyhedron::update(int id, const Ref<IFrameDB>& database) {
    if (!database) return false;

    // This gives up the figure's hold on the old mesh, so a pointer from an earlier mesh() must
    // not be used any more.
    mesh_.reset();
    faces_ = {};
    for (const int index : database->indicesOfType(id)) {
        if (const FramePtr view = database->frameAt(index)) faces_.addFace(view->camera().pose(), view->outline());
    }
    typeId_ = id;
    database_ = database;
    return true;
}

std::unique_ptr<Figure> Polyhedron::clone() const {
    auto copy = std::make_unique<Polyhedron>();
    copy->faces_ = faces_;
    return copy;
}

FigureInterface Polyhedron::queryInterface(std::string_view name) const {
    if (name == kName) return {.figure = this};
    // Asking for the mesh may build it here, and a failed build makes the answer an empty
    // interface.
    if (name == kMeshName) return {.mesh = mesh()};
    return {};
}

}  // namespace kelm
