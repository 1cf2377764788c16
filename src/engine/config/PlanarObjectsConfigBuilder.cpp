#include "engine/config/PlanarObjectsConfigBuilder.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "engine/config/ConfigManager.h"
#include "features/corners/PyramidFAST.h"
#include "features/descriptors/PyramidBRIEF.h"

namespace kelm {
namespace {

/// A negative offset may be written as it is, or as its 16 bits without a sign.
std::optional<int16_t> readCoordinate(std::istream& stream) {
    int value = 0;
    if (!(stream >> value)) return std::nullopt;
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int16_t>(value);
}

std::optional<std::vector<Point2D>> readPoints(const std::string& text, int count) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());

    std::vector<Point2D> points;
    for (int i = 0; i < count; ++i) {
        const std::optional<int16_t> x = readCoordinate(stream);
        const std::optional<int16_t> y = readCoordinate(stream);
        if (!x || !y) return std::nullopt;
        points.emplace_back(*x, *y);
    }
    return points;
}

}  // namespace

std::unique_ptr<FeatureDetector> PlanarObjectsConfigBuilder::createDetector(std::string_view section,
                                                                            const SettingsStack& settings,
                                                                            const ConfigManager&) const {
    if (kindOf("Detector", section, settings) != "PyramidFAST") return nullptr;

    PyramidFASTParameters parameters;
    settings.getInt(section, "topLevelWidth", parameters.topLevelWidth);
    settings.getInt(section, "cornerSize", parameters.cornerSize);
    settings.getInt(section, "featuresDelta", parameters.featuresDelta);
    settings.getInt(section, "layers", parameters.layers);
    settings.getInt(section, "useGrid", parameters.useGrid);
    if (settings.getValue(section, "nonmaxType") == "AGAST") parameters.nonmaxType = NonmaxType::Cluster;
    parameters.calcAngle = settings.intOr(section, "calcAngle", 0) != 0;
    return std::make_unique<PyramidFAST>(parameters);
}

std::unique_ptr<FeatureDescriptor> PlanarObjectsConfigBuilder::createDescriptor(std::string_view section,
                                                                                const SettingsStack& settings,
                                                                                const ConfigManager&) const {
    constexpr int kDefaultByteCount = 8;
    constexpr int kMinLevelSize = 400;

    if (kindOf("Descriptor", section, settings) != "ChainPyramidBRIEF") return nullptr;
    const int byteCount = settings.intOr(section, "size", kDefaultByteCount);
    if (byteCount < 1) return nullptr;

    const int levels = pyramidLevelsFromSettings(section, settings);
    auto descriptor = std::make_unique<ChainPyramidBRIEF>(byteCount, levels, kMinLevelSize);
    setBRIEFTestLocations(*descriptor, settings, section);
    return descriptor;
}

bool PlanarObjectsConfigBuilder::setBRIEFTestLocations(BRIEF& descriptor, const SettingsStack& settings,
                                                       std::string_view section) {
    const std::optional<std::string> text = settings.getValue(section, "testLocations");
    if (!text) return true;

    const std::optional<std::vector<Point2D>> points = readPoints(*text, descriptor.testPointCount());
    if (!points || descriptor.rotateTestLocations(*points)) return true;

    KELM_LOG(Error, Core, "Test locations not defined, randomly generated values will be used.\n");
    return false;
}

int pyramidLevelsFromSettings(std::string_view section, const SettingsStack& settings) {
    constexpr std::string_view kDeviceSection = "capture_device";
    constexpr int kDefaultWidth = 800;
    constexpr int kDefaultHeight = 480;
    constexpr int kLevelsForUnknownSize = 2;
    constexpr int kSmallEnough = 80;

    const int wanted = settings.intOr(section, "pyramidLevels", -1);
    const int width = settings.intOr(kDeviceSection, "width", kDefaultWidth);
    const int height = settings.intOr(kDeviceSection, "height", kDefaultHeight);
    if (width <= 0 || height <= 0) return wanted >= 0 ? wanted : kLevelsForUnknownSize;

    int halvings = 0;
    for (int side = std::max(width, height); side > kSmallEnough; side /= 2) ++halvings;
    return wanted >= 0 ? std::min(wanted, halvings) : halvings;
}

void registerPlanarObjectsConfigBuilder(ConfigManager& manager) {
    manager.addBuilder(makeRef<PlanarObjectsConfigBuilder>());
}

}  // namespace kelm
