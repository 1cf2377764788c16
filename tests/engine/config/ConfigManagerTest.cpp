#include "engine/config/ConfigManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/config/MotionFactories.h"
#include "engine/config/PlanarObjectsConfigBuilder.h"
#include "features/corners/PyramidFAST.h"
#include "features/descriptors/PyramidBRIEF.h"
#include "pose/prediction/PhaseCorrelator.h"
#include "support/Geometry.h"
#include "support/LogCapture.h"
#include "support/ModuleRig.h"

namespace kelm {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

/// A map that starts without a detector, and is described by the section that it came from.
struct LabelledMap : test::MatchListMap {
    std::string label;
    explicit LabelledMap(std::string_view text) : label(text) { setDetector(nullptr); }
    [[nodiscard]] std::string describe() const override { return label; }
};

struct SpecialModule : SubProcessor {};

struct ScriptedBuilder : ConfigBuilder {
    std::string prefix;
    explicit ScriptedBuilder(std::string text = {}) : prefix(std::move(text)) {}

    std::unique_ptr<SubProcessor> createProcessor(std::string_view name) const override {
        return name == "Special" ? std::make_unique<SpecialModule>() : nullptr;
    }
    Ref<LocalizingMap> createLocalizingMap(std::string_view section, const SettingsStack& settings,
                                           const ConfigManager&) const override {
        if (settings.getValue(section, "name") != "Map") return nullptr;
        return makeRef<LabelledMap>(prefix + std::string(section));
    }
    Ref<PatchTracker> createPatchTracker(std::string_view section, const SettingsStack& settings,
                                         const ConfigManager& manager) const override {
        if (settings.getValue(section, "name") != "Patches") return nullptr;
        const auto tracker = makeRef<test::ScriptedPatchTracker>();
        tracker->ownDetector = manager.createDetector(section, settings);
        return tracker;
    }
    Ref<RefCounted> createResource(std::string_view section) const override {
        return section == "Frame" ? makeRef<Frame>() : nullptr;
    }
};

struct Configuration {
    Settings settings;
    SettingsStack stack{&settings};
    ConfigManager manager;

    explicit Configuration(const std::string& text) {
        EXPECT_TRUE(settings.read(text + "\n"));
        manager.addBuilder(makeRef<ScriptedBuilder>());
    }
};

/// The parts of a module, once they are in use.
const ModuleParts& partsOf(SubProcessor& module) {
    TargetSet targets;
    module.process(test::flatImage(16, 16, 0), 0, targets);
    return module.context().parts;
}

TEST(ConfigManager, BuildsAModuleFromTheSectionsThatItNamesAndLogsEachAttempt) {
    const Configuration config(
        "[Barcode]\nLocalizer = Finder\nTracker = Follower\nPatchTracker = Unknown\n"
        "[Finder]\nname = Map\n[Follower]\nname = MultiTrack");
    const test::LogCapture log;
    const auto module = config.manager.constructProcessor("Barcode", config.stack);

    ASSERT_TRUE(module);
    EXPECT_EQ(module->name(), "Barcode");
    EXPECT_EQ(module->context().kind, ModuleKind::Barcode);
    EXPECT_EQ(partsOf(*module).localizer->describe(), "Finder");
    EXPECT_FALSE(partsOf(*module).tracker);
    EXPECT_THAT(log.infos(), ElementsAre("Localizer: NOT SET\n", "Localizer: Finder\n", "Localizer descriptor: NULL\n",
                                         "Localizer detector: NULL\n", "Localizer: NOT SET\n", "Localizer: NOT SET\n",
                                         "PatchTracker: NOT SET\n", "PatchTracker: NOT SET\n"));
}

TEST(ConfigManager, RebuildsAModuleInPlaceOrLeavesItAlone) {
    Configuration config("[Special]\nLocalizer = Own\n[Own]\nname = Map\n[Broken]\nLocalizer = A\nTracker = B");
    const auto module = config.manager.constructProcessor("Special", config.stack);
    ASSERT_NE(dynamic_cast<SpecialModule*>(module.get()), nullptr);

    const test::LogCapture log;
    EXPECT_FALSE(config.manager.constructProcessor("Broken", config.stack, *module));
    EXPECT_EQ(log.infos(), std::vector<std::string>(4, "Localizer: NOT SET\n"));
    EXPECT_FALSE(config.manager.constructProcessor("Broken", config.stack));
    EXPECT_EQ(partsOf(*module).localizer->describe(), "Own");

    config.settings.setValue("Localizer", "name", "Map");
    EXPECT_TRUE(config.manager.constructProcessor("Special", config.stack, *module));
    EXPECT_EQ(partsOf(*module).localizer->describe(), "Localizer");
    EXPECT_TRUE(config.manager.constructProcessor("Broken", config.stack, *module));
    EXPECT_EQ(module->name(), "Special");
}

TEST(ConfigManager, AsksItsBuildersInTheOrderOfTheirFirstAdding) {
    const Configuration config("[A]\nname = Map");
    ConfigManager manager;
    EXPECT_FALSE(manager.constructLocalizer("A", config.stack));

    const auto first = makeRef<ScriptedBuilder>("first ");
    EXPECT_FALSE(manager.addBuilder(nullptr));
    EXPECT_TRUE(manager.addBuilder(first));
    EXPECT_TRUE(manager.addBuilder(makeRef<ScriptedBuilder>("second ")));
    EXPECT_TRUE(manager.addBuilder(first));
    EXPECT_EQ(manager.constructLocalizer("A", config.stack)->describe(), "first A");
    EXPECT_TRUE(manager.createResource("Frame"));
    EXPECT_FALSE(manager.createResource("Other"));
}

TEST(ConfigManager, TakesAMapsDetectorAndDescriptorFromTheNamedSectionOrElseFromItsOwn) {
    const Configuration config(
        "[Named]\nname = Map\nDetector = Corners\nDescriptor = Bits\nuseGrid = 11\n"
        "[Corners]\nname = PyramidFAST\n[Bits]\nname = ChainPyramidBRIEF\n"
        "[Own]\nname = Map\nDetector = PyramidFAST\nDescriptor = ChainPyramidBRIEF\n"
        "cornerSize = 10\nuseGrid = 48\ntopLevelWidth = 400\nsize = 16\npyramidLevels = 0");

    const auto named = config.manager.constructLocalizer("Named", config.stack);
    EXPECT_EQ(named->detector()->describe(),
              "FAST-9 with adaptive threshold 10, grid cells = 80, pyramid top layer width 200");
    EXPECT_EQ(named->descriptor()->describe(), "BRIEF-8, Patch size 37, Blur size 7, Pyramid size 4, Chained");

    const auto own = config.manager.constructLocalizer("Own", config.stack);
    EXPECT_EQ(own->detector()->describe(),
              "FAST-10 with adaptive threshold 10, grid cells = 48, pyramid top layer width 400");
    EXPECT_EQ(own->descriptor()->describe(), "BRIEF-16, Patch size 37, Blur size 7, Pyramid size 1, Chained");
}

TEST(ConfigManager, LogsAPatchTrackerWithoutADetectorAsAnError) {
    const Configuration config("[PatchTracker]\nname = Patches\n[Full]\nname = Patches\nDetector = PyramidFAST");
    const test::LogCapture log;
    EXPECT_TRUE(config.manager.constructPatchTracker("", config.stack));
    EXPECT_TRUE(config.manager.constructPatchTracker("Full", config.stack));
    EXPECT_THAT(log.errors(), ElementsAre("PatchTracker detector: NOT SET\n"));
    EXPECT_THAT(log.infos(),
                ElementsAre("PatchTracker: Scripted patch tracker\n", "PatchTracker: Scripted patch tracker\n",
                            HasSubstr("PatchTracker detector: FAST-9")));
}

/// Where a model has the target after a step of `jump` along x, and where it expects it some time later.
std::vector<float> stepResponse(const MotionModelHolder& prototype, float jump = 0.1f) {
    const auto model = prototype.clone();
    model->reset(Pose(), 0, 1);
    model->update(Pose(Quaternion(), {jump, 0, 0}), 10, 1);
    return {model->currentPose().translation().x, model->predictSmoothed(40).translation().x};
}

TEST(ConfigManager, GivesAModuleTheMotionModelOfItsOwnOrOfTheNamedSection) {
    const struct {
        const char* keys;
        float alpha, beta, damping;
        size_t errors;
    } cases[] = {
        {"motionModelParameters = 0.8 0.7 0.5", 0.8f, 0.7f, 0.5f, 0},
        {"motionModelParameters = 1 1 0", 1, 1, 0, 0},
        {"motionModelParameters = 1.5 0 -2", 0.98f, 0.8f, 0.5f, 0},
        {"motionModelParameters = 0.9 0.9", 0.98f, 0.8f, 0.5f, 1},
        {"", 0.98f, 0.8f, 0.5f, 0},
        {"useMotionModel = 0\nMotionModel = Slow\n[Slow]\nmotionModelParameters = 0.2 0.1 2", 0.2f, 0.1f, 2, 0},
    };
    for (const auto& [keys, alpha, beta, damping, errors] : cases) {
        SCOPED_TRACE(keys);
        const Configuration config(std::string("[Tracker]\nname = Map\n[Posters]\n") + keys);
        const test::LogCapture log;
        const auto module = config.manager.constructProcessor("Posters", config.stack);
        const std::vector<float> response = stepResponse(*module->targets().motionModel());
        EXPECT_NEAR(response[0], 0.1 * alpha, 1e-6);
        EXPECT_EQ(response, stepResponse(*MotionModelHolder::createDamped(alpha, beta, damping)));
        EXPECT_EQ(log.errors().size(), errors);
    }
}

TEST(ConfigManager, LeavesOutOrSmoothsTheMotionModelOnRequest) {
    const Configuration config("[None]\nuseMotionModel = 0\n[Smooth]\nenableSmoothing = 1");
    EXPECT_FALSE(config.manager.createMotionModel("None", config.stack));

    // 30 ms into a window of 1000, the smoother still holds back 97 % of the jump.
    const std::vector<float> plain = stepResponse(*config.manager.createMotionModel("Plain", config.stack), 1);
    const std::vector<float> smooth = stepResponse(*config.manager.createMotionModel("Smooth", config.stack), 1);
    EXPECT_NEAR(plain[1] - smooth[1], 0.97 * plain[0], 1e-5);
}

TEST(MotionFactories, ChooseThePredictorByItsExactName) {
    const struct {
        const char* keys;
        const char* name;
        int size;
    } cases[] = {
        {"name = LinesPredictor", "Lines-based predictor", 0},
        {"name = LucasKanade", "Lucas-Kanade predictor", 0},
        {"name = PhaseCorrelator\nprocessingMaxSize = 64", "Phase Correlator", 64},
        {"name = PhaseCorrelator\nprocessingMaxSize = 0", "Phase Correlator", 50},
        {"name = phasecorrelator\nprocessingMaxSize = 64", "Phase Correlator", 50},
        {"", "Phase Correlator", 50},
    };
    for (const auto& [keys, name, size] : cases) {
        SCOPED_TRACE(keys);
        const auto predictor = createMotionPredictor(Configuration(std::string("[MotionPredictor]\n") + keys).settings);
        EXPECT_EQ(predictor->name(), name);
        const auto* correlator = dynamic_cast<PhaseCorrelator*>(predictor.get());
        EXPECT_EQ(correlator ? correlator->processingMaxSize() : 0, size);
    }
}

TEST(PlanarObjectsConfigBuilder, AnswersOnlyItsOwnNamesAndPrefersTheRolesKey) {
    const Configuration config(
        "[Role]\nDetector = PyramidFAST\nname = Other\n[Name]\nDetector = Other\nname = PyramidFAST\n"
        "[Case]\nname = pyramidfast\n[Empty]\nname = ChainPyramidBRIEF\nsize = 0");
    const ConfigManager& registry = ConfigManager::instance();
    EXPECT_TRUE(registry.createDetector("Role", config.stack));
    for (const char* section : {"Name", "Case", "Empty", "Missing"}) {
        EXPECT_FALSE(registry.createDetector(section, config.stack)) << section;
        EXPECT_FALSE(registry.createDescriptor(section, config.stack)) << section;
    }
}

TEST(PlanarObjectsConfigBuilder, PassesEveryKeyOnToTheDetector) {
    const ImagePtr image = test::noiseImage(160, 120);
    const auto cornersOf = [&image](FeatureDetector& detector) {
        std::vector<int> values;
        for (const uint32_t frameId : {0, 1}) {
            const FramePtr frame = detectFrame(detector, image, frameId, 400);
            for (const FeaturePoint& f : frame->features()) values.insert(values.end(), {f.x, f.y, f.orientation});
        }
        return values;
    };
    const std::pair<const char*, PyramidFASTParameters> cases[] = {
        {"nonmaxType = AGAST", {.nonmaxType = NonmaxType::Cluster}},
        {"nonmaxType = agast", {}},
        {"calcAngle = 2", {.calcAngle = true}},
        {"layers = 2", {.layers = 2}},
        {"featuresDelta = 9000", {.featuresDelta = 9000}},
    };
    for (const auto& [keys, parameters] : cases) {
        const Configuration config(std::string("[D]\nname = PyramidFAST\n") + keys);
        PyramidFAST expected(parameters);
        const std::vector<int> corners = cornersOf(*config.manager.createDetector("D", config.stack));
        EXPECT_FALSE(corners.empty()) << keys;
        EXPECT_EQ(corners, cornersOf(expected)) << keys;
    }
}

TEST(PlanarObjectsConfigBuilder, LimitsThePyramidToWhatTheCaptureSizeAllows) {
    const struct {
        int width, height, wanted, levels;
    } cases[] = {{800, 480, -1, 4}, {1080, 1920, 7, 5}, {1920, 1080, 3, 3}, {80, 48, 3, 0},
                 {81, 48, 3, 1},    {0, 480, 7, 7},     {800, 0, -1, 2}};
    for (const auto& [width, height, wanted, levels] : cases) {
        Settings settings;
        settings.setInt("capture_device", "width", width);
        settings.setInt("capture_device", "height", height);
        settings.setInt("Bits", "pyramidLevels", wanted);
        EXPECT_EQ(pyramidLevelsFromSettings("Bits", {&settings}), levels) << width << " x " << height;
    }
}

TEST(PlanarObjectsConfigBuilder, LoadsTheTestLocationsThatADescriptorHasSaved) {
    Configuration config("[Bits]\nname = ChainPyramidBRIEF");
    const ChainPyramidBRIEF saved(8, 4, 400);
    ASSERT_TRUE(saved.saveParameters("Bits", config.settings));
    ASSERT_THAT(config.settings.getValue("Bits", "testLocations").value(), HasSubstr("-"));

    const auto loaded = config.manager.createDescriptor("Bits", config.stack);
    EXPECT_THAT(dynamic_cast<BRIEF&>(*loaded).testLocations(), ElementsAreArray(saved.testLocations()));
}

TEST(PlanarObjectsConfigBuilder, PassesOverTestLocationsThatAreShortOrMalformed) {
    const std::pair<const char*, bool> lastPoints[] = {
        {"65533 4", true}, {"-3 4 9", true}, {"-3", false}, {"65536 4", false}, {"-32769 4", false}, {"-3x 4", false},
    };
    for (const auto& [lastPoint, loads] : lastPoints) {
        SCOPED_TRACE(lastPoint);
        ChainPyramidBRIEF descriptor(1, 1, 400);
        const Point2D before = descriptor.testLocations()[8];
        const Configuration config(std::string("testLocations = 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 ") + lastPoint);
        const test::LogCapture log;

        EXPECT_TRUE(PlanarObjectsConfigBuilder::setBRIEFTestLocations(descriptor, config.stack, "Bits"));
        EXPECT_EQ(descriptor.testLocations()[8], loads ? Point2D(-3, 4) : before);
        EXPECT_THAT(log.lines(), IsEmpty());
    }
}

}  // namespace
}  // namespace kelm
