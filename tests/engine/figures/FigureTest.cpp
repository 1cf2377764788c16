#include "engine/figures/Figure.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/figures/ImageFigure.h"
#include "engine/figures/ObjReader.h"
#include "engine/figures/Polyhedron.h"
#include "engine/figures/Scene3DFigure.h"
#include "engine/figures/TexturedMesh.h"
#include "engine/figures/TruncatedCone.h"
#include "engine/maps/FrameDB.h"
#include "support/Geometry.h"
#include "support/Images.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::ElementsAreArray;

/// One view for each image, all of the type 0.
Ref<IFrameDB> databaseOf(std::initializer_list<ImagePtr> images) {
    const auto database = makeRef<FrameDB>();
    for (const ImagePtr& image : images) {
        const FramePtr view = makeRef<Frame>();
        view->setImage(image);
        view->setName("box");
        view->setDominantPoseId(50 + database->count());
        database->insert(view);
    }
    return database;
}

TEST(ParamValue, ReadsOnlyAsWhatItHolds) {
    EXPECT_FALSE(ParamValue(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(ParamValue(FigureInterface()));
    EXPECT_EQ(ParamValue(0).integer(), 0);
    EXPECT_EQ(ParamValue(uint8_t{200}).integer(), 200);
    EXPECT_EQ(ParamValue(1).number(), std::nullopt);
    EXPECT_EQ(ParamValue(0.5f).number(), 0.5f);
    EXPECT_EQ(ParamValue("").text(), "");
    EXPECT_EQ(ParamValue("7").integer(), std::nullopt);

    const ParamValue pair = {1.0f, 2.0f};
    EXPECT_EQ(pair.floatArray<2>(), (std::array{1.0f, 2.0f}));
    EXPECT_EQ(pair.floatArray<4>(), std::nullopt);
    EXPECT_EQ(pair.number(), std::nullopt);
}

TEST(Figure, OffersItsOwnNameAndItsSurfaceIfItHasOne) {
    for (const auto& [name, hasSurface] : {std::pair("Image", true), {"Polyhedron", false}, {"TruncatedCone", true}}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<Figure> figure = figureByName(name);
        ASSERT_NE(figure, nullptr);
        EXPECT_TRUE(figure->clone()->offers(name));
        EXPECT_EQ(figure->queryInterface("Figure").surface != nullptr, hasSurface);
        EXPECT_FALSE(figure->offers("Figure"));
        EXPECT_FALSE(figure->queryInterface("3DScene"));
        EXPECT_FALSE(figure->update(0, nullptr));
    }
    EXPECT_EQ(figureByName("3DScene"), nullptr);
}

TEST(ImageFigure, TakesItsShapeFromAnAspectAnOutlineOrAView) {
    ImageFigure figure;
    EXPECT_FALSE(figure.setOutline({}));
    ASSERT_TRUE(figure.setAspect(0.5f));
    for (const float refused : {0.0005f, NAN}) EXPECT_FALSE(figure.setAspect(refused));
    const Ref<IFrameDB> database = databaseOf({flatImage(640, 480, 0)});
    EXPECT_FALSE(figure.update(1, database));
    EXPECT_THAT(figure.outline().points(), ElementsAre(Vector3D(-0.5f, -0.25f, 1), Vector3D(-0.5f, 0.25f, 1),
                                                       Vector3D(0.5f, 0.25f, 1), Vector3D(0.5f, -0.25f, 1)));

    ASSERT_TRUE(figure.update(0, database));
    EXPECT_EQ(figure.clone()->as<ImageFigure>()->aspect(), 0.75f);
    EXPECT_NEAR(figure.outline().signedArea(), 0.75f, 1e-6);
    EXPECT_TRUE(figure.setOutline({}));
    EXPECT_TRUE(figure.outline().empty());
}

TEST(TruncatedCone, RollsUpAViewBehindThePlaneOfTheImage) {
    TruncatedCone cone;
    const Ref<IFrameDB> database = databaseOf({flatImage(640, 480, 0), nullptr});
    EXPECT_FALSE(cone.update(1, database));
    ASSERT_TRUE(cone.update(0, database));

    const TruncatedConeSurface& surface = cone.surface();
    EXPECT_NEAR(2 * std::numbers::pi * surface.radius(), 1, 1e-6);
    EXPECT_EQ(surface.secondRadius(), surface.radius());
    EXPECT_NEAR(surface.height(), 0.75f, 1e-6);
    EXPECT_THAT(surface.intersectRay({0, 0.37f}, Pose()).value(), IsNear({0, 0.37, 1}, 1e-4));
    EXPECT_EQ(surface.intersectRay({0, 0.38f}, Pose()), std::nullopt);
}

TEST(Polyhedron, MeshesEachFaceInBothWindingsWhereItsCameraSawIt) {
    const Ref<IFrameDB> database = databaseOf({flatImage(40, 30, 0)});
    const Pose camera(referenceRotation({1, 1, 0}, 0.7), {0.1f, 0.2f, 0.3f});
    database->frameAt(0)->setCameraPose(camera);
    Polyhedron polyhedron;
    ASSERT_TRUE(polyhedron.update(0, database));
    const TexturedMesh* mesh = polyhedron.queryInterface("Mesh").mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(database->referenceCount(), 1u);

    ASSERT_EQ(mesh->vertexCount(), 6);
    ASSERT_EQ(mesh->normalCount(), 6);
    const auto at = [](std::span<const float> v, int i) { return Vector3D(v[3 * i], v[3 * i + 1], v[3 * i + 2]); };
    const Vector3D corners[] = {{-0.5f, -0.375f, 1}, {0.5f, -0.375f, 1}, {0.5f, 0.375f, 1}, {-0.5f, 0.375f, 1}};
    const int fan[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_THAT(camera.transformPoint(at(mesh->vertices(), i)), IsNear(corners[fan[i]], 1e-5));
        EXPECT_THAT(camera.rotationMatrix() * at(mesh->normals(), i), IsNear({0, 0, -0.75}, 1e-5));
    }
    EXPECT_THAT(mesh->faces(), ElementsAreArray({0, 2, 1, 0, 1, 2, 3, 5, 4, 3, 4, 5}));
    EXPECT_THAT(mesh->textureFaces(), ElementsAreArray({0, 2, 1, 0, 0, 0, 3, 5, 4, 0, 0, 0}));

    const std::unique_ptr<Figure> copy = polyhedron.clone();
    EXPECT_EQ(copy->as<Polyhedron>()->mesh()->faceCount(), 4);
    EXPECT_EQ(copy->as<Polyhedron>()->mesh()->texture(), nullptr);
}

TEST(Polyhedron, StacksItsViewsInTilesOnBlack) {
    Polyhedron polyhedron;
    ASSERT_TRUE(polyhedron.update(0, databaseOf({flatImage(800, 600, 90), flatImage(100, 200, 200)})));
    const TexturedMesh* mesh = polyhedron.mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->texture()->size(), Size(400, 800));
    EXPECT_THAT(mesh->texCoords(), IsNear({0, 0,   1,    0,   1,    0.375, 0, 0,   1,    0.375, 0, 0.375,
                                           0, 0.5, 0.25, 0.5, 0.25, 0.75,  0, 0.5, 0.25, 0.75,  0, 0.75},
                                          1e-6));

    const std::vector<uint8_t> pixels = mesh->textureData();
    const int probes[][3] = {{399, 299, 90}, {399, 300, 0}, {0, 400, 200}, {99, 599, 200}, {100, 599, 0}, {0, 600, 0}};
    for (const auto& [x, y, red] : probes) EXPECT_EQ(pixels.at(4 * (400 * y + x)), red) << x << ", " << y;
}

TEST(Polyhedron, HasNoMeshWhileAViewCannotBeTiled) {
    for (const ImagePtr& image : {ImagePtr(), noiseImage(404, 4, 1, PIXEL_RGBA8888)}) {
        const Ref<IFrameDB> database = databaseOf({flatImage(8, 8, 0), image});
        Polyhedron polyhedron;
        ASSERT_TRUE(polyhedron.update(0, database));
        for (int attempt = 0; attempt < 2; ++attempt) EXPECT_FALSE(polyhedron.queryInterface("Mesh"));

        database->frameAt(1)->setImage(flatImage(8, 8, 0));
        EXPECT_TRUE(polyhedron.queryInterface("Mesh"));
    }
}

TEST(Scene3DFigure, ReadsTheNewestOfTheTwoGroupsThatPruningKeeps) {
    using State = ScenePoint::State;
    Scene3DFigure scene;
    scene.prune();
    EXPECT_EQ(scene.countVisible(), 0);

    for (const float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        scene.addGroup({{{x, 0, 0, 0}, State::Hidden},
                        {{x, 1, 0, 0}, State::Inlier},
                        {{x, 2, 0, 0}, State::Visible},
                        {{x, 3, 0, 0}, State{3}}});
    }
    scene.prune();
    EXPECT_EQ(scene.groupCount(), 2);
    EXPECT_THAT(scene.visiblePoints(), ElementsAre(Vector4D(5, 1, 0, 0), Vector4D(5, 2, 0, 0)));
    EXPECT_THAT(scene.inlierPoints(), ElementsAre(Vector4D(5, 1, 0, 0)));
    EXPECT_EQ(scene.clone()->as<Scene3DFigure>()->groupCount(), 0);

    scene.clear();
    scene.addGroup({{{}, State::Inlier}});
    EXPECT_EQ(scene.countInliers(), 1);
}

TEST(TexturedMesh, GivesTheNominalBytesOfItsTextureWithoutReadingPastIt) {
    const struct {
        PixelFormat format;
        int side;
        size_t bytes;
    } cases[] = {{PIXEL_YUV_SUB4, 10, 118}, {PIXEL_YUV_SUB4, 5, 33}, {PIXEL_NV21, 10, 150}, {PIXEL_I420, 3, 14}};
    TexturedMesh mesh;
    for (const auto& [format, side, bytes] : cases) {
        std::vector<uint8_t> pixels = noiseBytes(planeByteSize(format, side, side));
        std::vector<uint8_t> expected = pixels;
        expected.resize(bytes);
        mesh.setTexture(Image::wrap(pixels.data(), side, side, format));
        EXPECT_EQ(mesh.textureData(), expected) << format;
    }
}

TEST(TexturedMesh, LoadsATextureAsRGBAOrIsLeftWithout) {
    const TemporaryDirectory directory;
    TexturedMesh mesh;
    ASSERT_TRUE(mesh.loadTexture(directory.writeFile("texture.pgm", "P5\n2 1\n255\nAB")));
    EXPECT_EQ(mesh.textureFormat(), PIXEL_RGBA8888);
    EXPECT_EQ(mesh.textureWidth(), 2);

    EXPECT_FALSE(mesh.loadTexture(directory.path("missing.bmp")));
    EXPECT_EQ(mesh.textureByteSize(), 0u);
}

TEST(ObjReader, ReadsWholeStatementsAndPassesOverTheRest) {
    const TemporaryDirectory directory;
    const std::string path = directory.writeFile("mesh.obj",
                                                 "# five vertices of 7 faces\n"
                                                 "usemtl velvet 3\n"
                                                 "v 1e+3 2000 -500 # 4\r\n"
                                                 "\tv 1e3 .5e3\n"
                                                 "vt 0.5 1 0\n"
                                                 "vn 0 0 1\n"
                                                 "\n"
                                                 "f 1 2 3\n"
                                                 "f 1//1 2//1 3//1\n"
                                                 "f 1/1/1 0/1/1 3/1/1\n"
                                                 "f 1/1/1 2/-1/1 3/1/1\n"
                                                 "f 1/1/1 2/1/1\n"
                                                 "f 1/4/1 2/5/1 3/6/1 4/7/1\n"
                                                 "f 3/1/1 2/2/1 1/3/1");
    TexturedMesh mesh;
    mesh.appendNormal({1, 0, 0});
    EXPECT_FALSE(readObjMesh(mesh, directory.path("missing.obj")));
    ASSERT_TRUE(readObjMesh(mesh, path));

    EXPECT_THAT(mesh.vertices(), IsNear({1, 2, -0.5, 1, 0.5, 0}, 1e-6));
    EXPECT_THAT(mesh.texCoords(), ElementsAre(0.5f, 1));
    EXPECT_THAT(mesh.normals(), ElementsAre(1, 0, 0, 0, 0, 1));
    EXPECT_THAT(mesh.faces(), ElementsAre(0, 1, 2, 0, 2, 3, 2, 1, 0));
    EXPECT_THAT(mesh.textureFaces(), ElementsAre(3, 4, 5, 3, 5, 6, 0, 1, 2));
}

}  // namespace
}  // namespace kelm
