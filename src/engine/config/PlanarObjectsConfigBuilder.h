#pragma once

#include <memory>
#include <string_view>

#include "engine/config/ConfigBuilder.h"

namespace kelm {

class BRIEF;

/// Makes the detector and the descriptor by which flat, textured objects are recognised.
class PlanarObjectsConfigBuilder final : public ConfigBuilder {
public:
    /// "PyramidFAST", from "cornerSize", "featuresDelta", "useGrid", "nonmaxType", "calcAngle", "topLevelWidth" and
    /// "layers".
    [[nodiscard]] std::unique_ptr<FeatureDetector> createDetector(std::string_view section,
                                                                  const SettingsStack& settings,
                                                                  const ConfigManager& manager) const override;

    /// "ChainPyramidBRIEF", from "size" in bytes, "pyramidLevels" and "testLocations". Nothing for a size below 1.
    [[nodiscard]] std::unique_ptr<FeatureDescriptor> createDescriptor(std::string_view section,
                                                                      const SettingsStack& settings,
                                                                      const ConfigManager& manager) const override;

    /// Gives the descriptor the "testLocations" of the section: an x and a y of 16 bits for each of its test points. A
    /// text that is missing, short or malformed is passed over. False, and logged, if the descriptor refuses them.
    static bool setBRIEFTestLocations(BRIEF& descriptor, const SettingsStack& settings, std::string_view section);
};

/// The "pyramidLevels" of the section, but no more than it takes to halve the "width" and the "height" of the section
/// "capture_device" (800 × 480 by default) down to 80 pixels. Without the key it is that many. A side of 0 or
/// less lifts the limit, and makes the default 2.
[[nodiscard]] int pyramidLevelsFromSettings(std::string_view section, const SettingsStack& settings);

void registerPlanarObjectsConfigBuilder(ConfigManager& manager);

}  // namespace kelm
