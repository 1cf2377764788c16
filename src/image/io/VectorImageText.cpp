/*
 * Reads and writes a mesh as lines of text. Reading takes two passes over one stream: the first
 * counts the items and describes each face line, the caller sizes its arrays from that, and the
 * second fills them. Both passes use the same line splitter, which rewinds the stream, and the
 * same corner parser, so they agree on what counts as an item and how many corners a face has.
 * Writing checks the arrays against the description before it puts out anything.
 */
#include "image/io/VectorImageText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/Saturate.h"

namespace kelm::core {
namespace {

// Covers "vt" and "vn", and for "v " and "f " the letter with its blank.
constexpr size_t kKeywordLength = 2;
constexpr int kDecimals = 7;
constexpr const char* kBlanks = " \t\r";

enum class LineKind { Vertex, TexCoord, Normal, Face, Other };

struct Corner {
    PixelFormat format = PIXEL_INDEX_V;
    int32_t vertex = 0;
    int32_t texCoord = 0;
    int32_t normal = 0;
};

bool hasTexCoord(PixelFormat format) {
    return format == PIXEL_INDEX_V_VT || format == PIXEL_INDEX_V_VT_VN;
}

bool hasNormal(PixelFormat format) {
    return format == PIXEL_INDEX_V_VN || format == PIXEL_INDEX_V_VT_VN;
}

// The blank in "v " keeps vertices apart from "vt" and "vn", so a "v" followed by a tab is
// `Other`. For faces the first letter alone decides.
LineKind kindOf(std::string_view line) {
    if (line.starts_with("v ")) return LineKind::Vertex;
    if (line.starts_with("vt")) return LineKind::TexCoord;
    if (line.starts_with("vn")) return LineKind::Normal;
    return line.starts_with('f') || line.starts_with('l') ? LineKind::Face : LineKind::Other;
}

/// Calls `visit(kind, text after the keyword)` for every line of the stream that is not empty.
template <typename Visit>
bool forEachLine(std::istream& in, Visit visit) {
    // An earlier pass ran to the end and left the fail bit set, with which seekg would not move.
    in.clear();
    if (!in.seekg(0)) return false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line == "\r") continue;
        // The visitor gets null-terminated text, on which the C parsing functions rely. It is
        // valid only during the call. The minimum keeps the pointer inside a line that is just
        // "f".
        visit(kindOf(line), line.c_str() + std::min(kKeywordLength, line.size()));
    }
    // Reaching the end also sets the fail bit, so only the bad bit tells a real read error.
    return !in.bad();
}

/// Reads `separator` and a number that follows it at once, and gives that number counted from 0.
std::optional<int32_t> takeIndex(const char*& text, std::string_view separator) {
    if (std::strncmp(text, separator.data(), separator.size()) != 0) return std::nullopt;
    const char* number = text + separator.size();
    // strtoll would skip blanks, and "1/ 2" would then pass as one corner. Checking the digit
    // first prevents that, and leaves `text` unmoved so that the caller can try another separator.
    const char firstDigit = number[*number == '-' || *number == '+' ? 1 : 0];
    if (firstDigit < '0' || firstDigit > '9') return std::nullopt;

    char* end = nullptr;
    const int64_t index = saturateCast<int32_t>(std::strtoll(number, &end, 10));
    text = end;
    // The subtraction is done in 64 bits, so the smallest 32-bit value cannot overflow. "5" gives
    // 4, "0" gives -1 and "-1" gives -2.
    return saturateCast<int32_t>(index - 1);
}

std::optional<Corner> takeCorner(const char*& text) {
    text += std::strspn(text, kBlanks);
    const std::optional<int32_t> vertex = takeIndex(text, "");
    // The first word that does not start with a number ends the face: "1 2 # 3" has two corners.
    if (!vertex) return std::nullopt;
    const std::optional<int32_t> texCoord = takeIndex(text, "/");
    // In "7//3" the first "/" is followed by no digit, so there is no texture coordinate and the
    // text still stands at "//3", which gives normal 2.
    const std::optional<int32_t> normal = takeIndex(text, texCoord ? "/" : "//");
    // Drops the rest of the word, such as the "/8" of "5/6/7/8", so that it is not taken for
    // another corner.
    text += std::strcspn(text, kBlanks);

    const PixelFormat withTexCoord = normal ? PIXEL_INDEX_V_VT_VN : PIXEL_INDEX_V_VT;
    const PixelFormat withoutTexCoord = normal ? PIXEL_INDEX_V_VN : PIXEL_INDEX_V;
    return Corner{texCoord ? withTexCoord : withoutTexCoord, *vertex, texCoord.value_or(0), normal.value_or(0)};
}

FaceRecord describeFace(const char* text) {
    FaceRecord record{.faces = 1};
    while (const std::optional<Corner> corner = takeCorner(text)) {
        if (record.corners++ == 0) record.format = corner->format;
    }
    return record;
}

/// Stores `value` at the front of `room`, if there is any, and moves past it.
template <typename T>
void put(std::span<T>& room, T value) {
    if (room.empty()) return;
    room.front() = value;
    room = room.subspan(1);
}

// The first corner fixes how many indices each corner stores, in step with the record from
// `describeFace`. "1/2 3" therefore stores 0, 1, 2, 0, with a 0 for the missing texture
// coordinate.
void readFace(const char* text, std::span<int32_t> indices) {
    std::optional<PixelFormat> format;
    while (const std::optional<Corner> corner = takeCorner(text)) {
        if (!format) format = corner->format;
        put(indices, corner->vertex);
        if (hasTexCoord(*format)) put(indices, corner->texCoord);
        if (hasNormal(*format)) put(indices, corner->normal);
    }
}

// `room` is a reference, so the next line goes on where this one stopped. A short line still uses
// its full count: "1 2" read as a vertex stores 1, 2, 0.
void readFloats(const char* text, int count, std::span<float>& room) {
    for (int i = 0; i < count; ++i) {
        // Where no number follows, strtof gives 0 and stays put.
        char* end = nullptr;
        put(room, std::strtof(text, &end));
        text = end;
    }
}

bool holds(std::span<const float> values, int items, size_t components) {
    // Dividing avoids a product that could overflow. Ten values hold three items of 3 components,
    // not four.
    return items >= 0 && values.size() / components >= static_cast<size_t>(items);
}

bool holdsFaces(std::span<const int32_t> indices, const FaceRecord& record) {
    if (record.faces < 0 || record.corners < 0) return false;
    // Two non-negative ints multiply to less than 2⁶², which 64 bits hold.
    const uint64_t corners = static_cast<uint64_t>(record.faces) * static_cast<uint64_t>(record.corners);
    return indices.size() >= corners * static_cast<uint64_t>(indicesPerCorner(record.format));
}

void writeItems(std::ostream& out, std::string_view keyword, std::span<const float> values, int items, int components) {
    auto value = values.begin();
    for (int item = 0; item < items; ++item) {
        out << keyword;
        for (int i = 0; i < components; ++i) out << ' ' << *value++;
        out << '\n';
    }
}

void writeFaces(std::ostream& out, const FaceRecord& record, std::span<const int32_t> indices) {
    // Each call uses up one index, so the calls below must follow the order in which `readFace`
    // stores them. For vertex and normal, 4 and 2 become "5//3". The sum is 64 bits wide because
    // the largest index plus 1 does not fit in 32.
    auto nextIndex = [index = indices.begin()]() mutable { return int64_t{*index++} + 1; };
    out << '\n';
    for (int face = 0; face < record.faces; ++face) {
        out << 'f';
        for (int corner = 0; corner < record.corners; ++corner) {
            out << ' ';
            if (indicesPerCorner(record.format) > 0) out << nextIndex();
            if (hasTexCoord(record.format)) out << '/' << nextIndex();
            if (hasNormal(record.format)) out << (hasTexCoord(record.format) ? "/" : "//") << nextIndex();
        }
        out << '\n';
    }
}

}  // namespace

bool readVectorImageInfo(std::istream& in, VectorImageInfo& info) {
    info = {};
    bool endsWithFace = false;
    const bool read = forEachLine(in, [&](LineKind kind, const char* text) {
        switch (kind) {
            case LineKind::Vertex: ++info.vertexCount; break;
            case LineKind::TexCoord: ++info.texCoordCount; break;
            case LineKind::Normal: ++info.normalCount; break;
            case LineKind::Face: info.faceRecords.push_back(describeFace(text)); break;
            case LineKind::Other: break;
        }
        // Lines of kind `Other` count here too, so a remark after the last face brings the empty
        // record.
        endsWithFace = kind == LineKind::Face;
    });
    if (!endsWithFace) info.faceRecords.emplace_back();
    return read;
}

bool readVectorImageData(std::istream& in, std::span<float> vertices, std::span<float> texCoords,
                         std::span<float> normals, std::span<const std::span<int32_t>> faces) {
    for (const std::span<float> values : {vertices, texCoords, normals}) std::fill(values.begin(), values.end(), 0.0f);
    for (const std::span<int32_t> indices : faces) std::fill(indices.begin(), indices.end(), 0);

    auto face = faces.begin();
    return forEachLine(in, [&](LineKind kind, const char* text) {
        switch (kind) {
            case LineKind::Vertex: readFloats(text, 3, vertices); break;
            case LineKind::TexCoord: readFloats(text, 2, texCoords); break;
            case LineKind::Normal: readFloats(text, 3, normals); break;
            case LineKind::Face:
                // Face lines use up the arrays in the order in which the first pass made their
                // records.
                if (face != faces.end()) readFace(text, *face++);
                break;
            case LineKind::Other: break;
        }
    });
}

bool writeVectorImage(std::ostream& out, const VectorImageInfo& info, std::span<const float> vertices,
                      std::span<const float> texCoords, std::span<const float> normals,
                      std::span<const std::span<const int32_t>> faces) {
    // Comparing with both ends given also requires as many face arrays as records, which the
    // indexing in the last loop depends on.
    const bool complete =
        holds(vertices, info.vertexCount, 3) && holds(texCoords, info.texCoordCount, 2) &&
        holds(normals, info.normalCount, 3) &&
        std::equal(faces.begin(), faces.end(), info.faceRecords.begin(), info.faceRecords.end(), holdsFaces);
    if (!out.good() || !complete) return false;

    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(kDecimals);
    writeItems(out, "v", vertices, info.vertexCount, 3);
    writeItems(out, "vt", texCoords, info.texCoordCount, 2);
    writeItems(out, "vn", normals, info.normalCount, 3);
    for (size_t i = 0; i < faces.size(); ++i) writeFaces(out, info.faceRecords[i], faces[i]);
    out.unsetf(std::ios::floatfield);
    return true;
}

}  // namespace kelm::core
