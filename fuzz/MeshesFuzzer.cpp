// The two text forms of meshes: a byte chooses the Wavefront OBJ reader or the vector-image text, and the rest is the
// text. Every index of a mesh that is read must be safe to use, and a vector image must be written as a text that
// reads and is written the same again.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "engine/figures/ObjReader.h"
#include "engine/figures/TexturedMesh.h"
#include "image/VectorImage.h"
#include "math/shapes/ContourPool.h"

namespace kelm::fuzz {
namespace {

/// The reader takes a file, so the text goes to one of this process's own.
void readObj(const std::string& text) {
    static const std::string path = "/tmp/kelm-fuzz-mesh-" + std::to_string(getpid()) + ".obj";
    std::ofstream(path, std::ios::binary) << text;

    TexturedMesh mesh;
    require(readObjMesh(mesh, path), "an OBJ file that exists is read");
    std::remove(path.c_str());
    require(mesh.faces().size() == mesh.textureFaces().size(), "every face has texture coordinates");
    touch(mesh.vertices());
    touch(mesh.normals());
    touch(mesh.texCoords());
}

std::string textOf(const Image& mesh) {
    std::ostringstream out;
    VectorImage::writeTo(out, mesh);
    return out.str();
}

ImagePtr readBack(const Image& mesh) {
    std::istringstream in(textOf(mesh));
    return VectorImage::createFromStream(in);
}

void readVectorImage(const std::string& text) {
    std::istringstream in(text);
    const ImagePtr mesh = VectorImage::createFromStream(in);
    if (!mesh) return;

    ContourPool pool(VectorImage::faceGroupCount(*mesh), 64);
    static_cast<void>(VectorImage::projectFaces(*mesh, pool));

    // An empty last group is written as a blank line, which reads as no group; so the second text is the fixed one.
    const ImagePtr again = readBack(*mesh);
    require(again && VectorImage::vertexCount(*again) == VectorImage::vertexCount(*mesh), "a written mesh reads");
    const std::string written = textOf(*again);
    const ImagePtr third = readBack(*again);
    require(third && textOf(*third) == written, "a mesh is written as it was read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool obj = input.flag();
    const std::string text = input.restAsText();
    if (obj) {
        readObj(text);
    } else {
        readVectorImage(text);
    }
    return 0;
}

}  // namespace kelm::fuzz
