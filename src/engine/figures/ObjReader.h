#pragma once

#include <string>

namespace kelm {

class TexturedMesh;

/// Appends the "v", "vt", "vn" and "f" statements of a Wavefront OBJ file to `mesh`, with the vertices scaled from
/// millimetres to metres. A missing coordinate is 0. A face counts only if every corner is v/vt/vn with positive
/// indices, and one with more than three corners becomes a fan. False, with nothing added, if the file cannot be
/// opened.
[[nodiscard]] bool readObjMesh(TexturedMesh& mesh, const std::string& path);

}  // namespace kelm
