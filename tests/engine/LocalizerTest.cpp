/*
 * Tests the engine's facade: parameters by name, the choice of modules, processing of frames,
 * results, and capturing of reference views. A builder registered with the shared configuration
 * manager supplies scripted modules and maps, and records what each map was built from. Tests
 * usually load the configuration, set the frame size and select modules, in that order, then run a
 * frame in which a callback publishes targets. Statuses tell `Refused`, for a request that is not
 * accepted, from `Failed`, for one that was understood but could not be carried out.
 */
#include "engine/Localizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ParamId.h"
#include "engine/config/ConfigManager.h"
#include "engine/figures/Polyhedron.h"
#include "engine/maps/FrameDB.h"
#include "pose/motion/MotionModelHolder.h"
#include "support/Geometry.h"
#include "support/LatticeNoise.h"
#include "support/LogCapture.h"
#include "support/ScriptedMaps.h"
#include "support/ScriptedModule.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using enum ParamStatus;
using test::IsNear;
using test::ScriptedMap;
using test::ScriptedModule;
using testing::ElementsAre;
using testing::IsEmpty;

// Module sections refer to a localizer section by name. `DefaultMode` is another name for ScriptB,
// and `Nameless` has no `name` of its own, so its map is recognised by a flag instead.
constexpr std::string_view kConfig = R"([DefaultMode]
name = ScriptB
[ScriptA]
Localizer = Named
[ScriptB]
Localizer = Nameless
[PlanarObjsLTE]
Localizer = Named
[Capturing]
Localizer = Named
Tracker = Named
[Named]
name = FacadeMap
Detector = Corners
[Nameless]
isFacadeMap = 1
)";

/// Makes the maps of `kConfig`, and a `ScriptedModule` for a name that starts with "Script".
class FacadeBuilder : public ConfigBuilder {
public:
    // What the builder has made since the current test began.
    struct Built {
        // The engine owns the modules; these pointers are good for as long as it keeps them.
        std::vector<ScriptedModule*> modules;
        std::vector<Ref<ScriptedMap>> maps;
        /// What the last map was built from.
        int queryTopSize = 0;
        int maxObjectsNumber = 0;
        // -1 tells that the setting was absent, which 0 could not.
        int useContourDetector = -1;
        // Makes the creation of further maps fail, to see how the engine copes with a rebuild that
        // does not work.
        bool outOfMaps = false;
    };
    // Mutable because the functions that create things are const.
    mutable Built built;

    std::unique_ptr<SubProcessor> createProcessor(std::string_view name) const override {
        // Null declines the name. Modules such as PlanarObjsLTE are therefore not in `modules`,
        // although their maps are in `maps`.
        if (!name.starts_with("Script")) return nullptr;
        auto module = std::make_unique<ScriptedModule>();
        built.modules.push_back(module.get());
        return module;
    }

    Ref<LocalizingMap> createLocalizingMap(std::string_view section, const SettingsStack& settings,
                                           const ConfigManager&) const override {
        const bool known =
            settings.getValue(section, "name") == "FacadeMap" || settings.getValue(section, "isFacadeMap");
        if (!known || built.outOfMaps) return nullptr;

        // Reads the settings as they stand at this moment, with the values set by parameter on
        // top, so a test can see what reached the map.
        built.queryTopSize = settings.intOr("Localizer", "queryTopSize", 0);
        built.maxObjectsNumber = settings.intOr(section, "maxObjectsNumber", 0);
        built.useContourDetector = settings.intOr("Corners", "useContourDetector", -1);
        return built.maps.emplace_back(makeRef<ScriptedMap>());
    }
};

FacadeBuilder::Built& freshBuilder() {
    static const Ref<FacadeBuilder> builder = makeRef<FacadeBuilder>();
    // The manager outlives the tests, so they share one builder, whose records are cleared for
    // each new fixture.
    ConfigManager::instance().addBuilder(builder);
    return builder->built = {};
}

class LocalizerTest : public testing::Test {
protected:
    // Must come before the localizer, so that the builder is registered and its records are empty
    // when the engine is constructed.
    FacadeBuilder::Built& built = freshBuilder();
    Localizer localizer;
    // One byte per pixel, in the size that `configure` sets.
    const std::vector<uint8_t> frame = std::vector<uint8_t>(64 * 48);

    /// Builds these modules, which are all active, and selects the last.
    void configure(std::initializer_list<std::string_view> modules) {
        // Modules can be selected only once there is a configuration to find them in.
        ASSERT_EQ(localizer.setParam("Config", kConfig), Ok);
        ASSERT_TRUE(localizer.setFrameSize(64, 48));
        // This form of selection leaves the modules chosen before active, so all of them are
        // running in the end.
        for (const std::string_view name : modules) ASSERT_EQ(localizer.selectMode(name, true), Ok);
    }

    /// Runs a frame in which `find` gets the first scripted module and the engine's targets.
    template <typename Find>
    void runWith(Find find) {
        // Modules are numbered in the order in which they were built, so this is the first
        // scripted one even if others are configured before it.
        ScriptedModule& module = *built.modules.at(0);
        module.onFrame = [&](const ImagePtr&, TargetSet& targets) { find(module, targets); };
        EXPECT_TRUE(localizer.process(frame));
        // The callback refers to locals of this function, so it must not stay behind.
        module.onFrame = nullptr;
    }

    ParamValue get(std::string_view name) const {
        ParamValue value;
        const ParamStatus status = localizer.getParam(name, value);
        // A value must be delivered exactly when the status is Ok.
        EXPECT_EQ(status == Ok, value.hasValue()) << name;
        return value;
    }

    /// A letter for each module: 'a' if it is active and '-' if not, or 'A' and '_' for the selected one.
    std::string modules() {
        // The engine tells the active state of the selected module only, so this selects one index
        // after another until one is refused and then restores the selection. For two modules with
        // the second selected and active the result is "-A"; with none selected, -1 is restored.
        const int selected = localizer.getIntParam("kSelectedModule").value();
        std::string letters;
        for (int index = 0; localizer.setIntParam("kSelectedModule", index) == Ok; ++index) {
            const std::string_view offOn = index == selected ? "_A" : "-a";
            letters += offOn.at(localizer.getIntParam("ActiveModule").value());
        }
        EXPECT_EQ(localizer.setIntParam("kSelectedModule", selected), Ok);
        return letters;
    }

    /// Integers go to `setIntParam`.
    ParamStatus set(std::string_view name, const ParamValue& value) {
        // The engine has a separate function for integers, so 60 and 60.0f take different paths
        // and may get different answers.
        return value.integer() ? localizer.setIntParam(name, *value.integer()) : localizer.setParam(name, value);
    }
};

TEST(ParamId, KnowsWholeNamesOnly) {
    // Pins two of the numbers, so that inserting or reordering names does not shift them
    // unnoticed.
    EXPECT_EQ(static_cast<int>(paramIdOf("kSelectedModule")), 1);
    EXPECT_EQ(static_cast<int>(paramIdOf("3DSurfaceTriangles")), 68);
    EXPECT_EQ(paramIdOf("Config"), ParamId::Config);
    for (const char* name : {"", "Conf", "config", "Configs"}) EXPECT_EQ(paramIdOf(name), ParamId::Unknown) << name;
}

TEST_F(LocalizerTest, AnswersSettersWithAndWithoutAModule) {
    // Each row gives the status without a module and the one with ScriptA selected. The limits are
    // tried from both sides: a blur of 1 passes and 1.1 does not, 10 objects would be the most,
    // and at least 3 relocalization frames are needed. The second calibration matrix is
    // transposed, with the image centre in its last row, and is refused. A well-formed focus
    // region fails, while one with three numbers is refused.
    const struct {
        const char* name;
        ParamValue value;
        ParamStatus empty;
        ParamStatus configured;
    } cases[] = {
        {"Nonsense", 1, Refused, Refused},
        {"Nonsense", "text", Refused, Refused},
        {"Annotation", "text", Refused, Refused},
        {"Config", 1.0f, Refused, Refused},
        {"Config", ParamValue(), Refused, Refused},
        {"ConfigPath", "/no/such/file", Refused, Refused},
        {"BarcodeDetectionMode", 1, Refused, Refused},
        {"CameraFOV", 60.0f, Ok, Ok},
        {"CameraFOV", 180.0f, Refused, Refused},
        {"CameraFOV", 60, Refused, Refused},
        {"CalibrationMatrix", {1, 2, 3}, Refused, Refused},
        {"CalibrationMatrix", {50, 0, 0, 0, 50, 0, 32, 24, 1}, Refused, Refused},
        {"DetectImageBlur", 1.0f, Ok, Ok},
        {"DetectImageBlur", 1.1f, Refused, Refused},
        {"DetectImageBlur", NAN, Refused, Refused},
        {"FocusROI", {0, 0, 1, 1}, Failed, Failed},
        {"FocusROI", {0, 0, 1}, Refused, Refused},
        {"UseSmoothPose", 100, Ok, Ok},
        {"UseSmoothPose", 101, Refused, Refused},
        {"UseSmoothPose", -1, Refused, Refused},
        {"UseGravitySensor", 1, Refused, Ok},
        {"RelocFramesNumber", 3, Refused, Ok},
        {"RelocFramesNumber", 2, Refused, Refused},
        {"maxObjectsNumber", 1, Refused, Ok},
        {"maxObjectsNumber", 11, Refused, Refused},
        {"queryTimeOut", 5, Refused, Ok},
        {"LocalizerName", "FacadeMap", Refused, Ok},
        {"useAutoselect", 1, Ok, Ok},
        {"lockTextContent", 1, Refused, Refused},
        {"EraseFrame", 0, Refused, Refused},
        {"EraseFrameByType", 0, Refused, Refused},
        {"RestartModule", 0, Refused, Ok},
        {"RestartModule", "", Refused, Refused},
        {"ActiveModule", 1, Ok, Ok},
    };
    // This pass has to come first, since a configured engine cannot be emptied again here.
    for (const auto& c : cases) EXPECT_EQ(set(c.name, c.value), c.empty) << c.name;
    configure({"ScriptA"});
    for (const auto& c : cases) EXPECT_EQ(set(c.name, c.value), c.configured) << c.name;
}

TEST_F(LocalizerTest, AnswersGettersWithAndWithoutAModule) {
    // Empty braces mean that there is no value, which is not the same as an empty text or an empty
    // list: `Detected` goes from the one to the other once a module exists.
    const struct {
        const char* name;
        ParamValue empty;
        ParamValue configured;
    } values[] = {
        {"kSelectedModule", "", "ScriptA"},
        {"LocalizerName", {}, "FacadeMap"},
        {"CameraFOV", 1.0f, 1.0f},
        {"ImageBlur", 1.0f, 1.0f},
        {"Detected", {}, std::vector<float>()},
        {"FocusROI", {}, {}},
        {"SuggestedROI", {}, {}},
        {"Nonsense", {}, {}},
    };
    // The same name can answer differently as an integer: the selected module is "" or -1 when
    // there is none, and "ScriptA" or its index 1 later.
    const struct {
        const char* name;
        std::optional<int> empty;
        std::optional<int> configured;
    } integers[] = {
        {"kSelectedModule", -1, 1}, {"ModulesCount", 0, 2},        {"ActiveModule", {}, 1},
        {"ObjectsCount", 0, 0},     {"RelocFramesNumber", {}, 60}, {"Modules", {}, {}},
    };

    for (const auto& c : values) EXPECT_EQ(get(c.name), c.empty) << c.name;
    for (const auto& c : integers) EXPECT_EQ(localizer.getIntParam(c.name), c.empty) << c.name;
    configure({"ScriptB", "ScriptA"});
    for (const auto& c : values) EXPECT_EQ(get(c.name), c.configured) << c.name;
    for (const auto& c : integers) EXPECT_EQ(localizer.getIntParam(c.name), c.configured) << c.name;

    ASSERT_EQ(set("kSelectedModule", "ScriptB"), Ok);
    // Without a `name` setting, the map goes by the name of its section.
    EXPECT_EQ(get("LocalizerName"), "Nameless");
    ASSERT_EQ(set("LocalizerName", "Other"), Ok);
    EXPECT_EQ(get("LocalizerName"), "Other");

    // Neither a failed nor a refused query may overwrite the caller's value.
    ParamValue untouched = 7;
    EXPECT_EQ(localizer.getParam("ViewShift", untouched), Failed);
    EXPECT_EQ(localizer.getParam("FocusROI", untouched), Refused);
    EXPECT_EQ(untouched, 7);
}

TEST_F(LocalizerTest, SelectsAndActivatesModulesByParameter) {
    configure({});
    // The steps build on each other, and the letters show the state after each. `SelectMode`
    // switches the other modules off, while `kSelectedModule` moves the selection and leaves
    // activity alone. `ActiveModule` applies to the selected module, or to all when none is
    // selected, as in the step from "-a" to "aa". `RestartModule` activates a module given by
    // index without selecting it, but selects one given by name. An unknown name for `SelectMode`
    // is refused and still leaves both modules off, with none selected.
    const struct {
        const char* name;
        ParamValue value;
        ParamStatus status;
        const char* modules;
    } steps[] = {
        {"SelectMode", "ScriptA", Ok, "A"},      {"SelectMode", "ScriptB", Ok, "-A"},
        {"SelectMode", "ScriptA", Ok, "A-"},     {"SelectMode", 1, Ok, "-A"},
        {"SelectMode", 2, Refused, "-A"},        {"kSelectedModule", "ScriptA", Ok, "_a"},
        {"kSelectedModule", "X", Refused, "_a"}, {"ActiveModule", 1, Ok, "Aa"},
        {"ActiveModule", 0, Ok, "_a"},           {"kSelectedModule", "", Ok, "-a"},
        {"ActiveModule", 1, Ok, "aa"},           {"ActiveModule", 0, Ok, "--"},
        {"RestartModule", 1, Ok, "-a"},          {"RestartModule", "ScriptA", Ok, "Aa"},
        {"kSelectedModule", -5, Ok, "aa"},       {"SelectMode", "Missing", Refused, "--"},
        {"SelectMode", "1", Ok, "-A"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        EXPECT_EQ(set(step.name, step.value), step.status);
        EXPECT_EQ(modules(), step.modules);
    }
}

TEST_F(LocalizerTest, SwitchesOneModeAtATime) {
    configure({});
    // Unlike the `SelectMode` parameter, activating a mode here keeps the others active. A name
    // made of digits is an index, so "00" means module 0, and 4294967296 must not wrap to 0.
    // Switching off one module leaves the selection alone, whereas an empty name switches off all
    // modules and ends the selection.
    const struct {
        const char* name;
        bool activate;
        ParamStatus status;
        const char* modules;
    } steps[] = {
        {"", true, Refused, ""},         {"ScriptA", false, Refused, ""}, {"ScriptA", true, Ok, "A"},
        {"DefaultMode", true, Ok, "aA"}, {"2", true, Refused, "aA"},      {"4294967296", true, Refused, "aA"},
        {"0", false, Ok, "-A"},          {"", false, Ok, "--"},           {"ScriptB", true, Ok, "-A"},
        {"00", true, Ok, "Aa"},          {"Script", true, Refused, "Aa"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        EXPECT_EQ(localizer.selectMode(step.name, step.activate), step.status);
        EXPECT_EQ(modules(), step.modules);
    }
}

TEST_F(LocalizerTest, SetsInTheSelectedModuleOrElseInAllActiveOnes) {
    configure({"ScriptA", "ScriptB"});
    // Reads the setting from both modules directly, past the facade, to see which of them a call
    // has reached.
    const auto relocFrames = [&] {
        return std::pair(*built.modules[0]->getParam("RelocFramesNumber"),
                         *built.modules[1]->getParam("RelocFramesNumber"));
    };
    EXPECT_EQ(set("RelocFramesNumber", 10), Ok);
    EXPECT_EQ(set("UseSmoothPose", 0), Ok);
    // ScriptB was selected last, so it alone changed; 60 is the value that ScriptA started with.
    EXPECT_EQ(relocFrames(), std::pair(60, 10));
    // A smoothing of 0 takes the motion model away; the 50 below brings one back.
    EXPECT_EQ(built.modules[1]->targets().motionModel(), nullptr);

    // With no module selected, settings go to the active ones.
    ASSERT_EQ(set("kSelectedModule", -1), Ok);
    EXPECT_EQ(set("RelocFramesNumber", 20), Ok);
    EXPECT_EQ(set("UseSmoothPose", 50), Ok);
    EXPECT_EQ(relocFrames(), std::pair(20, 20));
    EXPECT_NE(built.modules[1]->targets().motionModel(), nullptr);

    // ScriptA is inactive from here on, so it keeps its 20 while ScriptB gets 30.
    ASSERT_EQ(localizer.selectMode("ScriptA", false), Ok);
    EXPECT_EQ(set("RelocFramesNumber", 30), Ok);
    EXPECT_EQ(relocFrames(), std::pair(20, 30));

    // Whatever is asked, the sensor stays off, and every module forgets the gravity that it had.
    for (ScriptedModule* module : built.modules) module->targets().setGravity({0, 1, 0}, true);
    // The modules were given a valid gravity beforehand, so the checks below can see it replaced
    // by the default direction and marked as not valid.
    localizer.setUseGravitySensor(true);
    for (ScriptedModule* module : built.modules) {
        EXPECT_EQ(module->getParam("UseGravitySensor"), 0);
        EXPECT_EQ(module->targets().gravity(), Vector3D(0, 0, 1));
        EXPECT_FALSE(module->targets().isGravityValid());
    }
}

TEST_F(LocalizerTest, RebuildsModulesForWhatTheirPartsAreBuiltFrom) {
    configure({"PlanarObjsLTE", "ScriptA"});
    // Drops the maps of the first construction, so that the counts below are those of rebuilds.
    built.maps.clear();

    EXPECT_EQ(set("maxObjectsNumber", 1), Ok);
    // 1 is the value in force already, so nothing is rebuilt.
    EXPECT_THAT(built.maps, IsEmpty());
    EXPECT_EQ(set("maxObjectsNumber", 3), Ok);
    EXPECT_EQ(set("queryTopSize", 7), Ok);
    EXPECT_EQ(built.maps.size(), 2u);
    // The 3 is still there after the second rebuild, so a setting survives rebuilds caused by
    // another one.
    EXPECT_EQ(std::pair(built.maxObjectsNumber, built.queryTopSize), std::pair(3, 7));

    EXPECT_EQ(set("useAutoselect", 0), Ok);
    EXPECT_EQ(built.maps.size(), 3u);
    // Switching off the automatic choice rebuilds one map, which gets a single object and the
    // contour detector.
    EXPECT_EQ(std::pair(built.maxObjectsNumber, built.useContourDetector), std::pair(1, 1));

    // From here on a rebuild cannot get a map, which is reported as a failure and not as a
    // refusal.
    built.outOfMaps = true;
    EXPECT_EQ(set("maxObjectsNumber", 4), Failed);
    EXPECT_EQ(set("queryTopSize", 8), Failed);
    EXPECT_EQ(set("LocalizerName", "Other"), Failed);

    ASSERT_EQ(set("kSelectedModule", -1), Ok);
    // The failed attempt above left the 4 in place, so asking for it again needs no rebuild. A 5
    // would need one.
    EXPECT_EQ(set("maxObjectsNumber", 4), Ok) << "the last module has that value";
    EXPECT_EQ(set("maxObjectsNumber", 5), Refused);
}

TEST_F(LocalizerTest, TakesThePredictorFromAFileAtOnceButFromATextOneLate) {
    // This leaves the correlator no window to work in.
    const std::string blind = "[MotionPredictor]\nname = PhaseCorrelator\nprocessingMaxSize = 1\n";
    const test::LatticeNoise texture(4);
    // Shows the engine a texture and then the same texture two pixels further on. A shift is
    // reported only if the motion predictor could work.
    const auto seesMotion = [&] {
        EXPECT_TRUE(localizer.process(texture.image({64, 48})->bytes()));
        EXPECT_TRUE(localizer.process(texture.image({64, 48}, {2, 0})->bytes()));
        return get("ViewShift").hasValue();
    };
    ASSERT_TRUE(localizer.setFrameSize(64, 48));
    EXPECT_FALSE(seesMotion());

    ASSERT_EQ(set("Config", blind), Ok);
    // The blind predictor has been configured but is not in use yet.
    ASSERT_TRUE(seesMotion());
    // Shifts are fractions of the image size, so two pixels of 64 are 0.03125; half a pixel of
    // error is allowed.
    EXPECT_THAT(get("ViewShift").floats(), IsNear({2.0 / 64, 0}, 0.5 / 64));
    ASSERT_EQ(set("Config", kConfig), Ok);
    // Now the predictor from the previous text takes effect, although this text does not mention
    // it.
    EXPECT_FALSE(seesMotion());

    const test::TemporaryDirectory directory;
    ASSERT_EQ(set("ConfigPath", directory.writeFile("full.ini", kConfig)), Ok);
    // From a file, the configuration and its predictor take effect together.
    EXPECT_TRUE(seesMotion());
    EXPECT_EQ(set("SelectMode", "ScriptA"), Ok);
    ASSERT_EQ(set("ConfigPath", directory.writeFile("blind.ini", blind)), Ok);
    EXPECT_FALSE(seesMotion());
    // The last file holds no module sections, so the mode that worked before it is unknown now.
    EXPECT_EQ(set("SelectMode", "ScriptB"), Refused);
    EXPECT_EQ(set("Config", "key without a value"), Refused);
}

TEST_F(LocalizerTest, SharesItsCameraAndLogsWhatItIsGiven) {
    configure({"ScriptA"});
    // Taken from the module before the camera is changed, so the checks show that both use the
    // same camera and not a copy.
    const Camera& camera = built.modules[0]->context().camera;
    ASSERT_EQ(set("CameraFOV", 90.0f), Ok);
    // Half of 90 degrees has a tangent of 1, which gives a focal factor of 0.5 / 1.
    EXPECT_THAT(get("CameraFOV").floats(), IsNear({0.5}, 1e-6));
    EXPECT_NEAR(camera.focalFactor(), 0.5, 1e-6);

    const test::LogCapture log;
    EXPECT_EQ(set("CalibrationMatrix", {50, 0, 30, 0, 51, 20, 0, 0, 1}), Ok);
    // The matrix is given row by row: x is 50 * 1 + 30 and y is 51 * 1 + 20.
    EXPECT_EQ(camera.projectToPixel({1, 1, 1}), Point2D(80, 71));
    // The region is logged even though setting it fails.
    EXPECT_EQ(set("FocusROI", {-0.5f, 0, 0.25f, 1}), Failed);
    EXPECT_THAT(log.infos(), ElementsAre("Calibration matrix :\n 50.000000, 0.000000, 30.000000\n"
                                         ", 0.000000, 51.000000, 20.000000\n, 0.000000, 0.000000, 1.000000\n",
                                         "ROI :::: -0.500000, 0.000000, 0.250000, 1.000000"));
    for (const test::LogLine& line : log.lines()) {
        EXPECT_THAT(line.prefix, testing::MatchesRegex(R"(kelm: Localizer\.cpp\([0-9]+\): setParam )"));
    }
}

TEST_F(LocalizerTest, ReportsTheFirstTenTargetsThatAreTrackedAndReported) {
    configure({"ScriptA"});
    runWith([](ScriptedModule& module, TargetSet& targets) {
        // Four more targets than can be reported, with ids that reveal the index.
        for (int index = 0; index < 14; ++index) module.publish(targets, 100 + index, {}, 0.5f);
        targets[1].setReported(false);
        targets[4].untrack();
    });

    std::vector<int> indices;
    for (const LocalizerResult& result : localizer.results()) {
        indices.push_back(result.index);
        EXPECT_EQ(result.id, 100 + result.index);
        EXPECT_EQ(result.confidence, 0.5f);
    }
    // Target 1 is not to be reported and target 4 is not tracked. They do not use up places, so
    // the ten end at index 11, and 12 and 13 are cut off.
    EXPECT_THAT(indices, ElementsAre(0, 2, 3, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_EQ(localizer.getIntParam("ObjectsCount"), 14);
    // Leaving a target out of the results does not hide it from queries by index, but losing track
    // of it does.
    EXPECT_EQ(localizer.getObjectParam(1, "TypeId"), 101);
    for (const int index : {-1, 4, 14}) EXPECT_FALSE(localizer.getObjectParam(index, "TypeId")) << index;
}

TEST_F(LocalizerTest, KeepsItsResultsUnlessAFrameWasAttempted) {
    EXPECT_FALSE(localizer.process(frame));
    EXPECT_THAT(localizer.frameBuffer(), IsEmpty());

    configure({"ScriptA"});
    runWith([](ScriptedModule& module, TargetSet& targets) { module.publish(targets, 1); });
    // One byte is missing, so the frame is turned away before anything runs, and the results of
    // the previous one remain.
    EXPECT_FALSE(localizer.process(std::span(frame).subspan(1)));
    EXPECT_EQ(localizer.results().size(), 1u);

    ASSERT_TRUE(localizer.setFrameSize(32, 32));
    // This frame is attempted and fails, so the old results must not pass for its own.
    EXPECT_FALSE(localizer.runFrame());
    EXPECT_THAT(localizer.results(), IsEmpty());
}

TEST_F(LocalizerTest, PutsPosesBetweenItsTransforms) {
    configure({"ScriptA"});
    localizer.setTransforms(Matrix4x4().scale(2, 3, 4), Matrix4x4().scale(5, 5, 5));
    // An absent transform leaves the one set before in place, so this call must change nothing.
    localizer.setTransforms(std::nullopt, std::nullopt);
    runWith([](ScriptedModule& module, TargetSet& targets) {
        module.publish(targets, 1, Pose(Matrix3x3({0, 1, 0, -1, 0, 0, 0, 0, 1}), {1, 2, 3}));
    });

    // The first transform is applied after the pose and the second before it. The rotation's 1
    // becomes 1 * 3 * 5 = 15 and its -1 becomes -1 * 2 * 5 = -10. Of the translation, 1 and 2
    // become 2 and 6, because the second transform has no effect on it.
    const auto isExpected = IsNear({0, 15, 0, 0, -10, 0, 0, 0, 0, 0, 20, 0, 2, 6, 16, 1}, 1e-6);
    ASSERT_EQ(localizer.results().size(), 1u);
    EXPECT_THAT(localizer.results()[0].pose.elements(), isExpected);
    EXPECT_THAT(localizer.getObjectParam(0, "Pose").floats(), isExpected);
}

/// A picture that answers for its own id, and has a lock.
class TextFigure : public ImageFigure {
public:
    int lock = 0;

    // An answer under the name of a target's own parameter shows which of the two is asked first.
    ParamValue getParam(std::string_view name) const override { return name == "TypeId" ? "mine" : ParamValue(); }
    bool setParam(std::string_view name, int value) override {
        lock = value;
        return name == "lockTextContent";
    }
};

TEST_F(LocalizerTest, DescribesTargetsByTheirFigures) {
    const auto database = makeRef<FrameDB>();
    const auto view = makeRef<Frame>();
    // Twice as wide as high, which gives the corners at 0.5 and 0.25 that are checked below.
    view->setImageSize(100, 50);
    ASSERT_EQ(database->insert(view), 0);

    configure({"PlanarObjsLTE", "ScriptA"});
    const TextFigure* text = nullptr;
    runWith([&](ScriptedModule& module, TargetSet& targets) {
        module.publish(targets, 7, {}, 0.75f);
        text = &module.publish(targets, 8).obtainFigure<TextFigure>();
        // The text figure is an image figure too, so this returns the existing one and does not
        // replace it; the `Image` case below relies on that.
        targets[1].obtainFigure<ImageFigure>().setAspect(0.5f);
        EXPECT_TRUE(module.publish(targets, 9).obtainFigure<Polyhedron>().update(view->typeId(), database));
        // There is no module 5, so this target has no module name to give.
        targets[2].setModuleIndex(5);
    });

    // Target 0 has no figure, target 1 a picture and target 2 a polyhedron. The figure's own
    // answer wins over the target's, so target 1 has the type "mine" and not 8. Parameters that do
    // not suit the figure give no value.
    const struct {
        int index;
        const char* name;
        ParamValue value;
    } cases[] = {
        {0, "ModuleName", "ScriptA"},
        {2, "ModuleName", {}},
        {0, "ModuleIndex", 1},
        {0, "Reliability", 0.75f},
        {0, "TypeId", 7},
        {1, "TypeId", "mine"},
        {1, "Aspect", 0.5f},
        {0, "Aspect", {}},
        {2, "Aspect", {}},
        {1, "Image", FigureInterface{.figure = text}},
        {2, "PolyhedronEdgesSize", 4},
        {2, "3DSurfaceTrianglesCount", 2},
        {1, "PolyhedronEdges", {}},
        {1, "NumberOfPoints", {}},
        {1, "Nonsense", {}},
    };
    for (const auto& [index, name, value] : cases) {
        EXPECT_EQ(localizer.getObjectParam(index, name), value) << name << " of " << index;
    }

    // Four edges with two ends make 8 points, and two triangles make 6, each of three coordinates.
    for (const auto& [name, points] : {std::pair("PolyhedronEdges", 8u), {"3DSurfaceTriangles", 6u}}) {
        const ParamValue value = localizer.getObjectParam(2, name);
        const std::span<const float> xyz = value.floats();
        ASSERT_EQ(xyz.size(), 3 * points) << name;
        for (size_t i = 0; i < xyz.size(); i += 3) {
            // Dropping the signs of x and y maps the four corners of the flat picture onto one, so
            // the order of the points does not matter.
            EXPECT_THAT(Vector3D(std::abs(xyz[i]), std::abs(xyz[i + 1]), xyz[i + 2]), IsNear({0.5, 0.25, 0}, 1e-6));
        }
    }

    EXPECT_EQ(set("lockTextContent", 3), Ok);
    // The parameter was refused while no figure could take it; here it gets through to the text
    // figure.
    EXPECT_EQ(text->lock, 3);
}

TEST_F(LocalizerTest, CapturesAndErasesReferenceViews) {
    EXPECT_EQ(localizer.captureFrame(64, 48, frame), Localizer::kCaptureRefused);
    EXPECT_EQ(localizer.requestCapture(), Refused);

    configure({"ScriptA"});
    EXPECT_EQ(localizer.captureFrame(64, 48, frame), Localizer::kViewUnusable) << "it has no tracker";

    ASSERT_EQ(set("SelectMode", "Capturing"), Ok);
    // Map 0 belongs to ScriptA, so this is the one that was built for the capturing module.
    ScriptedMap& map = *built.maps.at(1);
    // 64 * 49 pixels need 3136 bytes, but the frame has 3072.
    EXPECT_EQ(localizer.captureFrame(64, 49, frame), Localizer::kCaptureRefused);
    // A height of 0 needs no bytes at all, so the size check passes and it is the view that is
    // found unusable.
    EXPECT_EQ(localizer.captureFrame(~0u, 0, frame), Localizer::kViewUnusable);
    EXPECT_EQ(localizer.captureFrame(64, 48, frame), 0);

    // The request is kept until the next frame, which then becomes the second view.
    EXPECT_EQ(localizer.requestCapture(), Ok);
    EXPECT_TRUE(localizer.process(frame));
    EXPECT_EQ(map.frameCount(), 2);

    // Makes the map recognise what it is shown, so the same picture is not stored again.
    map.sightings = {{.id = 1}};
    EXPECT_EQ(localizer.captureFrame(64, 48, frame), Localizer::kViewAlreadyKnown);

    EXPECT_EQ(set("EraseFrameByType", 0), Ok);
    EXPECT_EQ(set("EraseFrameByType", 9), Refused);
    EXPECT_TRUE(localizer.process(frame));
    EXPECT_EQ(set("EraseFrame", 0), Ok);
    EXPECT_THAT(map.frameDB()->indicesOfType(1), IsEmpty());

    ASSERT_EQ(set("ActiveModule", 0), Ok);
    // The module is still selected, but capturing needs an active one.
    EXPECT_EQ(localizer.captureFrame(64, 48, frame), Localizer::kCaptureRefused);
}

}  // namespace
}  // namespace kelm
