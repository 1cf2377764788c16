#pragma once

#include <memory>
#include <string_view>

#include "engine/config/ConfigBuilder.h"

namespace kelm {

/// The "Config" of a `Localizer` that reads barcodes, once `registerBarcodeConfigBuilder` has run. Its one module is
/// "Barcode". No builder makes the tracker or the patch tracker that it names, so every frame is searched afresh.
inline constexpr std::string_view kBarcodeConfiguration = R"([Barcode]
barcodeMode = 1
useMotionModel = 1
motionModelParameters = 0.8 0.7 0.5
Localizer = LocalizerBarcode
Tracker = TrackerBarcode
PatchTracker = PatchTrackerBarcode
[LocalizerBarcode]
name = BarcodeLocalizingMap
Detector = BarcodeDetector
[TrackerBarcode]
name = MultiTrack
Detector = PyramidFAST
Descriptor = ChainPyramidBRIEF
pyramidLevels = 4
topLevelWidth = 400
layers = 2
useGrid = 48
minInliersToLocalize = 6
[PatchTrackerBarcode]
patchCompareMethod = NCC
useAffineApproximation = 0
Detector = ChessNodesFeatureDistributor
step = 4
[BarcodeDetector]
name = BarcodeDetector
BarcodeDetectionMode = all
)";

/// Plugs barcode reading into the engine.
class BarcodeConfigBuilder final : public ConfigBuilder {
public:
    /// - "BarcodeDetector", whose "BarcodeDetectionMode" is "linear", "QR", or anything else for both
    /// - "ChessNodesFeatureDistributor", with a "step" of 4 pixels by default
    /// - "UniformFeatureDistributor", with a "margin" of 4 pixels by default
    [[nodiscard]] std::unique_ptr<FeatureDetector> createDetector(std::string_view section,
                                                                  const SettingsStack& settings,
                                                                  const ConfigManager& manager) const override;

    /// For a section whose "name" is "BarcodeLocalizingMap".
    [[nodiscard]] Ref<LocalizingMap> createLocalizingMap(std::string_view section, const SettingsStack& settings,
                                                         const ConfigManager& manager) const override;
};

/// Adds a `BarcodeConfigBuilder` to the process-wide `ConfigManager`, the first time that any thread calls it.
void registerBarcodeConfigBuilder();

}  // namespace kelm
