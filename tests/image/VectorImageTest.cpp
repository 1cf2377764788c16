/*
 * Feeds short texts of "v", "vt", "vn" and "f" lines to the mesh reader and compares the outcome
 * with values worked out by hand. A text becomes an image whose children 0, 1 and 2 hold vertices,
 * texture coordinates and normals, with one child per face group from 3 on. The tests read those
 * children directly, write them back as text, show them to a visitor or project them onto a plane.
 * Indices count from 1 in the text and from 0 in memory, so expected values differ by one between
 * the two.
 */
#include "image/VectorImage.h"

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image/io/VectorImageText.h"
#include "math/shapes/ContourPool.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using test::elementsOf;
using ::testing::ElementsAre;

// The comment, the blank line, "vp" and "g" must leave no trace in the mesh, while "l" is read
// like "f". That leaves two vertices and four groups, one for each way to write a corner.
constexpr const char* kAllForms =
    "# a comment\nv 0 0.5 1\nv 1e1 -2 3\nvp 9\nvt 0.25 0.75\nvn 0 0 1\n\n"
    "f 1 2 1\nf 1/1 2/1\ng group\nl 2//1 1//1\nf 1/2/3 4/5/6\n";

ImagePtr meshFrom(const std::string& text) {
    std::istringstream in(text);
    return VectorImage::createFromStream(in);
}

std::string textOf(const ImagePtr& mesh) {
    std::ostringstream out;
    VectorImage::writeTo(out, *mesh);
    return out.str();
}

// Puts the calls into one string, so that a single comparison checks both their order and their
// sizes. Each entry gives the stated count, then the length of the span: two vertices appear as
// "v2:6".
struct RecordingVisitor final : VectorImageVisitor {
    void begin() override { calls << "begin"; }
    void vertices(std::span<const float> xyz, int count) override { calls << " v" << count << ':' << xyz.size(); }
    void textureCoordinates(std::span<const float> uv, int count) override {
        calls << " vt" << count << ':' << uv.size();
    }
    void normals(std::span<const float> xyz, int count) override { calls << " vn" << count << ':' << xyz.size(); }
    void faceGroup(std::span<const int32_t> indices, int faces, int corners, PixelFormat) override {
        calls << " f" << faces << 'x' << corners << ':' << indices.size();
    }
    bool finish(std::span<const uint8_t>, int width, int height, PixelFormat format) override {
        calls << " finish" << width << 'x' << height;
        return format == PIXEL_GRAY8;
    }

    std::ostringstream calls;
};

TEST(VectorImage, ReadsAndWritesEveryIndexForm) {
    const ImagePtr mesh = meshFrom(kAllForms);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->format(), PIXEL_VECTOR_IMAGE);
    EXPECT_EQ(VectorImage::vertexCount(*mesh), 2);
    EXPECT_EQ(VectorImage::faceGroupCount(*mesh), 4);
    EXPECT_THAT(elementsOf<float>(mesh->findChild(0)), ElementsAre(0, 0.5f, 1, 10, -2, 3));
    // Child 6 is the fourth group, 3 + 3. Its indices reach past the two vertices of the mesh and
    // are still kept as read.
    EXPECT_THAT(elementsOf<int32_t>(mesh->findChild(6)), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(textOf(mesh),
              "v 0.0000000 0.5000000 1.0000000\nv 10.0000000 -2.0000000 3.0000000\n"
              "vt 0.2500000 0.7500000\nvn 0.0000000 0.0000000 1.0000000\n"
              "\nf 1 2 1\n\nf 1/1 2/1\n\nf 2//1 1//1\n\nf 1/2/3 4/5/6\n");
}

TEST(VectorImage, ReadsUntidyFacesWithinBounds) {
    // The first corner settles the format of the whole face. Later corners lose the parts it
    // lacks, and parts they lack themselves are stored as 0: after "2/3/4", a lone "5" becomes 4,
    // 0, 0.
    const struct {
        const char* line;
        PixelFormat format;
        std::vector<int32_t> indices;
    } cases[] = {
        {"f  1  2\t3 \r\n\r\n", PIXEL_INDEX_V, {0, 1, 2}},
        {"f", PIXEL_INDEX_V, {}},
        {"f 1 2 # 3", PIXEL_INDEX_V, {0, 1}},
        {"f 2 3/4/5 6//7", PIXEL_INDEX_V, {1, 2, 5}},
        {"f 2/3/4 5 6//7 8/", PIXEL_INDEX_V_VT_VN, {1, 2, 3, 4, 0, 0, 5, 0, 6, 7, 0, 0}},
        {"f 0 -1 +2 99999999999999999999 -99999999999", PIXEL_INDEX_V, {-1, -2, 1, INT_MAX - 1, INT_MIN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ImagePtr mesh = meshFrom(c.line);
        ASSERT_EQ(VectorImage::faceGroupCount(*mesh), 1);
        EXPECT_EQ(mesh->findChild(3)->format(), c.format);
        EXPECT_EQ(elementsOf<int32_t>(mesh->findChild(3)), c.indices);
    }
}

TEST(VectorImage, MissingNumbersAreZero) {
    // Reading a line stops at the first word that is no number, so the 3 after "x" is lost and
    // does not move up into the second place.
    const ImagePtr mesh = meshFrom("v 1\nv 2 x 3\nvt\n");
    EXPECT_THAT(elementsOf<float>(mesh->findChild(0)), ElementsAre(1, 0, 0, 2, 0, 0));
    EXPECT_THAT(elementsOf<float>(mesh->findChild(1)), ElementsAre(0, 0));
}

// A line of another kind after a face opens a new record, which stays empty if no face follows. It
// is written as the blank line at the end of the expected text.
TEST(VectorImageText, EndsWithAnEmptyRecordUnlessAFaceComesLast) {
    std::istringstream in("f 1 2\nv 1 2 3\n");
    VectorImageInfo info;
    ASSERT_TRUE(core::readVectorImageInfo(in, info));
    EXPECT_THAT(info.faceRecords, ElementsAre(FaceRecord{1, 2, PIXEL_INDEX_V}, FaceRecord{}));
    EXPECT_EQ(textOf(meshFrom(in.str())), "v 1.0000000 2.0000000 3.0000000\n\nf 1 2\n\n");
}

TEST(VectorImageText, WritesNothingFromArraysThatDoNotMatch) {
    const std::vector<int32_t> pair{0, 1};
    const std::vector<std::span<const int32_t>> faces{pair};
    // The three cases fail for different reasons: a span without a record, a vertex without
    // coordinates, and two corners with texture indices, which need four numbers where the span
    // has two. Output must stay empty, so the check has to precede the first write.
    for (const VectorImageInfo& info : {VectorImageInfo{0, 0, 0, {}}, VectorImageInfo{1, 0, 0, {{1, 2, PIXEL_INDEX_V}}},
                                        VectorImageInfo{0, 0, 0, {{1, 2, PIXEL_INDEX_V_VT}}}}) {
        std::ostringstream out;
        EXPECT_FALSE(core::writeVectorImage(out, info, {}, {}, {}, faces));
        EXPECT_EQ(out.str(), "");
    }
}

TEST(VectorImage, LogsAStreamThatCannotBeRewound) {
    // The default seek functions of std::streambuf report failure, which is all this test needs. A
    // derived type is required because the base constructor is protected.
    struct Pipe : std::streambuf {
    } pipe;
    std::istream in(&pipe);
    const test::LogCapture log;
    EXPECT_FALSE(VectorImage::createFromStream(in));
    EXPECT_THAT(log.errors(), ElementsAre("Failure to read vector image info through core::readVectorImageInfo\n"));
}

TEST(VectorImage, SavesAndLoadsByName) {
    const test::TemporaryDirectory directory;
    const std::string name = directory.path("mesh.obj");
    // Has to run before the save below, while the name does not exist yet.
    EXPECT_FALSE(VectorImage::load(name));
    EXPECT_FALSE(VectorImage::load(directory.path()));
    VectorImage::save(name, *meshFrom(kAllForms));
    EXPECT_EQ(textOf(VectorImage::load(name)), textOf(meshFrom(kAllForms)));

    // The extension need not come last in the name, but the bare word without its dot is not
    // enough.
    EXPECT_TRUE(VectorImage::isVectorImageName("scene.obj.bmp"));
    EXPECT_FALSE(VectorImage::isVectorImageName("obj"));
}

TEST(VectorImage, ShowsAVisitorItsPartsInOrder) {
    const ImagePtr full = meshFrom(kAllForms);
    const std::vector groups{full->findChild(3), full->findChild(6)};
    const ImagePtr mesh = VectorImage::create(full->findChild(0), nullptr, full->findChild(2), groups);
    EXPECT_FALSE(VectorImage::create(full->findChild(0), nullptr, nullptr, {}));

    RecordingVisitor visitor;
    // The mesh is in the wrong place here. The visitor is used again below, and its text starts
    // with a single "begin", which proves that this call never reached it.
    EXPECT_FALSE(VectorImage::accept(*test::flatImage(1, 1, 0), visitor, *mesh));
    EXPECT_TRUE(VectorImage::accept(*mesh, visitor, *test::flatImage(3, 2, 0)));
    EXPECT_EQ(visitor.calls.str(), "begin v2:6 vt0:0 vn1:3 f1x3:3 f1x2:6 finish3x2");
}

TEST(VectorImage, ProjectsExistingVerticesWhileThePoolHasLists) {
    const ImagePtr mesh =
        meshFrom("v 1.7 2.2 9\nv -1.5 0 0\nv 3 4 5\nv 1e9 -1e9 0\nf 1/9 2/9 3/9\nf 0 4 5 -7\nf 1 2 3\n");
    ContourPool pool(2, 10);
    EXPECT_EQ(VectorImage::projectFaces(*mesh, pool), 2);
    EXPECT_THAT(pool.contours()[0].points(), ElementsAre(Point2D(1, 2), Point2D(-1, 0), Point2D(3, 4)));
    EXPECT_THAT(pool.contours()[1].points(), ElementsAre(Point2D(32767, -32768)));
}

}  // namespace
}  // namespace kelm
