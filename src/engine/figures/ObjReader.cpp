/*
 * Reads a Wavefront OBJ file line by line into a mesh. Each line is cut into words, and its
 * keyword decides which list of the mesh grows; other keywords are skipped. The words are views
 * into the current line, so nothing may keep them beyond the handling of that line.
 */
#include "engine/figures/ObjReader.h"

#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/Text.h"
#include "engine/figures/TexturedMesh.h"

namespace kelm {
namespace {

constexpr float kMetresPerMillimetre = 0.001f;

using Words = std::span<const std::string_view>;

/// Both count from 0.
struct Corner {
    uint32_t vertex = 0;
    uint32_t texCoord = 0;
};

Vector3D parseCoordinates(Words words) {
    Vector3D coordinates;
    for (int i = 0; i < kDimension<Vector3D> && i < std::ssize(words); ++i) {
        // An unreadable number counts as 0, just like a missing one, and words beyond the third
        // are ignored.
        coordinates[i] = parseLeadingNumber<float>(words[i]).value_or(0.0f);
    }
    return coordinates;
}

// Reads one corner, so that "5/7/3" gives vertex 4 and texture coordinate 6. The normal's index
// must be present and valid, but is then dropped.
std::optional<Corner> parseCorner(std::string_view word) {
    std::array<uint32_t, 3> indices{};
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) {
            if (!word.starts_with('/')) return std::nullopt;
            word.remove_prefix(1);
        }
        const std::from_chars_result read = std::from_chars(word.data(), word.data() + word.size(), indices[i]);
        // An unsigned read refuses a minus sign, and so the relative indices of OBJ. Refusing 0
        // keeps the subtraction below from wrapping round.
        if (read.ec != std::errc() || indices[i] == 0) return std::nullopt;
        word.remove_prefix(read.ptr - word.data());
    }
    if (!word.empty()) return std::nullopt;
    return Corner{indices[0] - 1, indices[1] - 1};
}

void readFace(TexturedMesh& mesh, Words words) {
    std::vector<Corner> corners;
    for (const std::string_view word : words) {
        const std::optional<Corner> corner = parseCorner(word);
        // Nothing has been appended yet, so a bad corner drops the whole face and not just a part
        // of it.
        if (!corner) return;
        corners.push_back(*corner);
    }

    // Corners 0 to 3 give the triangles 0 1 2 and 0 2 3; fewer than three corners give none. Both
    // lists grow together, so triangle n means the same in each.
    for (size_t i = 2; i < corners.size(); ++i) {
        mesh.appendFace(corners[0].vertex, corners[i - 1].vertex, corners[i].vertex);
        mesh.appendTextureFace(corners[0].texCoord, corners[i - 1].texCoord, corners[i].texCoord);
    }
}

void readStatement(TexturedMesh& mesh, std::string_view line) {
    const std::vector<std::string_view> words = splitAtWhiteSpace(line.substr(0, line.find('#')));
    if (words.empty()) return;

    const std::string_view keyword = words.front();
    const Words arguments = Words(words).subspan(1);
    if (keyword == "v") mesh.appendVertex(parseCoordinates(arguments) * kMetresPerMillimetre);
    if (keyword == "vn") mesh.appendNormal(parseCoordinates(arguments));
    if (keyword == "vt") mesh.appendTexCoord(parseCoordinates(arguments).xy());
    if (keyword == "f") readFace(mesh, arguments);
}

}  // namespace

bool readObjMesh(TexturedMesh& mesh, const std::string& path) {
    std::ifstream file(path);
    if (!file) return false;

    for (std::string line; std::getline(file, line);) readStatement(mesh, line);
    return true;
}

}  // namespace kelm
