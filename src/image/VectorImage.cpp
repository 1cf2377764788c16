/*
 * Builds, reads, writes and walks polygon meshes kept as a parent image without pixels and child
 * images at fixed indices. Reading turns the stream's header into newly created part images, fills
 * them in place and attaches them to a parent; writing and visiting go back from the children to
 * plain spans. Code that needs the faces gets them from one walk over consecutive child indices.
 * Writing, visiting and projecting insist on the vertex part alone and treat absent texture
 * coordinates or normals as empty.
 */
#include "image/VectorImage.h"

#include <fstream>
#include <vector>

#include "core/Log.h"
#include "image/io/FileOrResource.h"
#include "image/io/VectorImageText.h"
#include "math/shapes/ContourPool.h"

namespace kelm {
namespace {

// Parts are count × 1, so the width is the element count. An absent part gives 0, in step with the
// empty span of `floatsOf`.
int widthOf(const ImagePtr& part) {
    return part ? part->width() : 0;
}

std::span<const float> floatsOf(const ImagePtr& part) {
    return part ? part->elements<float>() : std::span<const float>();
}

// The walk stops at the first index without a child, so children at 3, 4 and 6 yield two groups.
std::vector<ImagePtr> faceGroupsOf(const Image& mesh) {
    std::vector<ImagePtr> groups;
    for (int index = VectorImage::kFirstFacePart; ImagePtr group = mesh.findChild(index); ++index) {
        groups.push_back(std::move(group));
    }
    return groups;
}

/// Creates the parts that `info` describes and fills them from the stream.
ImagePtr readMesh(std::istream& in, const VectorImageInfo& info) {
    // The two lists run in parallel: `indices[i]` is a view into the pixels of `groups[i]`, so the
    // groups must stay alive until the data has been read.
    std::vector<ImagePtr> groups;
    std::vector<std::span<int32_t>> indices;
    for (const FaceRecord& record : info.faceRecords) {
        groups.push_back(Image::create(nullptr, record.faces, record.corners, record.format));
        if (!groups.back()) return {};
        indices.push_back(groups.back()->writableElements<int32_t>());
    }

    const ImagePtr vertices = Image::create(nullptr, info.vertexCount, 1, PIXEL_VERTEX_XYZ);
    const ImagePtr texCoords = Image::create(nullptr, info.texCoordCount, 1, PIXEL_TEXCOORD_UV);
    const ImagePtr normals = Image::create(nullptr, info.normalCount, 1, PIXEL_NORMAL_XYZ);
    if (!vertices || !texCoords || !normals) return {};
    // The stream must stand just behind the info that sized these parts, because the data is read
    // straight into their pixels.
    if (!core::readVectorImageData(in, vertices->writableElements<float>(), texCoords->writableElements<float>(),
                                   normals->writableElements<float>(), indices)) {
        return {};
    }
    return VectorImage::create(vertices, texCoords, normals, groups);
}

// Steps through the group one tuple at a time and uses just the first index of each, the vertex.
// With 3 components, the indices 0 5 5 2 6 6 append vertices 0 and 2.
void projectGroup(const Image& group, std::span<const float> xyz, PointList16& polygon) {
    const int components = VectorImage::indexComponents(group.format());
    if (components < 0) return;

    const std::span<const int32_t> indices = group.elements<int32_t>();
    for (size_t i = 0; i < indices.size(); i += static_cast<size_t>(components)) {
        const size_t vertex = static_cast<size_t>(indices[i]);
        // The signed value is tested as well as the converted one, before `xyz` is touched. Nine
        // floats hold three vertices, so index 3 is skipped and the polygon simply gets one point
        // fewer.
        if (indices[i] < 0 || vertex >= xyz.size() / 3) continue;
        polygon.append(Point2D::truncated({xyz[3 * vertex], xyz[3 * vertex + 1]}));
    }
}

}  // namespace

ImagePtr VectorImage::create(ImagePtr vertices, ImagePtr texCoords, ImagePtr normals,
                             std::span<const ImagePtr> faceGroups) {
    // This also makes a stream without face records fail, which `createFromStream` then logs as a
    // data failure.
    if (faceGroups.empty()) return {};

    ImagePtr mesh = Image::create(nullptr, 0, 0, PIXEL_VECTOR_IMAGE);
    mesh->setChild(std::move(vertices), kVertexPart);
    mesh->setChild(std::move(texCoords), kTexCoordPart);
    mesh->setChild(std::move(normals), kNormalPart);
    // Groups take consecutive indices from here on, since a gap would hide the later ones from
    // `faceGroupsOf`.
    int index = kFirstFacePart;
    for (const ImagePtr& group : faceGroups) mesh->setChild(group, index++);
    return mesh;
}

ImagePtr VectorImage::createFromStream(std::istream& in) {
    // A stream that is already unusable gives an empty result without a log entry, unlike the two
    // read failures below.
    if (!in.good()) return {};

    VectorImageInfo info;
    if (!core::readVectorImageInfo(in, info)) {
        KELM_LOG(Error, Core, "Failure to read vector image info through core::readVectorImageInfo\n");
        return {};
    }
    ImagePtr mesh = readMesh(in, info);
    if (!mesh) KELM_LOG(Error, Core, "Failure to read vector image data through core::readVectorImageData\n");
    return mesh;
}

ImagePtr VectorImage::load(const std::string& fileName) {
    return readFileOrResource(fileName, createFromStream);
}

void VectorImage::writeTo(std::ostream& out, const Image& mesh) {
    const ImagePtr vertices = mesh.findChild(kVertexPart);
    if (!vertices) return;
    const ImagePtr texCoords = mesh.findChild(kTexCoordPart);
    const ImagePtr normals = mesh.findChild(kNormalPart);

    // The counts go in as vertices, normals, texture coordinates, whereas the spans handed to the
    // writer below have texture coordinates before normals. All are of the same type, so the
    // compiler would not notice a swap.
    VectorImageInfo info{widthOf(vertices), widthOf(normals), widthOf(texCoords), {}};
    std::vector<std::span<const int32_t>> indices;
    for (const ImagePtr& group : faceGroupsOf(mesh)) {
        info.faceRecords.push_back({group->width(), group->height(), group->format()});
        // These spans own nothing; the mesh has to keep its groups until the write below is done.
        indices.push_back(group->elements<int32_t>());
    }
    static_cast<void>(
        core::writeVectorImage(out, info, floatsOf(vertices), floatsOf(texCoords), floatsOf(normals), indices));
}

void VectorImage::save(const std::string& fileName, const Image& mesh) {
    // Binary mode keeps line ends from being translated, so the bytes are the same on every
    // platform.
    std::ofstream file(fileName, std::ios::binary);
    writeTo(file, mesh);
}

bool VectorImage::accept(const Image& mesh, VectorImageVisitor& visitor, const Image& second) {
    const ImagePtr vertices = mesh.findChild(kVertexPart);
    if (!vertices) return false;
    const ImagePtr texCoords = mesh.findChild(kTexCoordPart);
    const ImagePtr normals = mesh.findChild(kNormalPart);

    // The vertex check comes first so that a visitor sees either the whole sequence from `begin`
    // to `finish` or nothing. Absent optional parts are still announced, with a count of 0.
    visitor.begin();
    visitor.vertices(floatsOf(vertices), widthOf(vertices));
    visitor.textureCoordinates(floatsOf(texCoords), widthOf(texCoords));
    visitor.normals(floatsOf(normals), widthOf(normals));
    for (const ImagePtr& group : faceGroupsOf(mesh)) {
        visitor.faceGroup(group->elements<int32_t>(), group->width(), group->height(), group->format());
    }
    return visitor.finish(second.bytes(), second.width(), second.height(), second.format());
}

int VectorImage::vertexCount(const Image& mesh) {
    return widthOf(mesh.findChild(kVertexPart));
}

int VectorImage::faceGroupCount(const Image& mesh) {
    return static_cast<int>(faceGroupsOf(mesh).size());
}

int VectorImage::projectFaces(const Image& mesh, ContourPool& pool) {
    const ImagePtr vertices = mesh.findChild(kVertexPart);
    if (!vertices) return 0;

    int projected = 0;
    for (const ImagePtr& group : faceGroupsOf(mesh)) {
        // The list is taken before the group's format is looked at, so a group of an unsuitable
        // format still uses up a list, left without new points, and is counted. With five groups
        // and three lists left, the result is 3.
        PointList16* polygon = pool.nextContour();
        if (!polygon) break;
        projectGroup(*group, floatsOf(vertices), *polygon);
        ++projected;
    }
    return projected;
}

bool VectorImage::isVectorImageName(std::string_view fileName) {
    // The test is case-sensitive and not tied to the end: "a.obj.bak" matches, "a.OBJ" does not.
    return fileName.find(".obj") != std::string_view::npos;
}

int VectorImage::indexComponents(PixelFormat format) {
    const int components = indicesPerCorner(format);
    // Zero must become -1 too: `projectGroup` advances by this value and would never finish with a
    // step of 0.
    return components > 0 ? components : -1;
}

}  // namespace kelm
