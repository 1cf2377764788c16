/*
 * Makes the barcode detectors and the localizing map that a configuration section asks for. Both
 * factory methods choose by a name from the settings and return null for one that is not theirs.
 * The registration function puts a single builder into the shared ConfigManager.
 */
#include "barcode/BarcodeConfigBuilder.h"

#include <cstdint>
#include <string>

#include "barcode/BarcodeDetector.h"
#include "barcode/BarcodeLocalizingMap.h"
#include "engine/config/ConfigManager.h"
#include "features/distributors/ChessNodesFeatureDistributor.h"
#include "features/distributors/UniformFeatureDistributor.h"

namespace kelm {
namespace {

BarcodeDetectionMode detectionMode(std::string_view section, const SettingsStack& settings) {
    // A missing key gives an empty optional, which equals no string, so it ends at All just as an
    // unknown word does. The comparison is exact: "qr" in lower case also gives All.
    const std::optional<std::string> mode = settings.getValue(section, "BarcodeDetectionMode");
    if (mode == "linear") return BarcodeDetectionMode::Linear;
    if (mode == "QR") return BarcodeDetectionMode::QR;
    return BarcodeDetectionMode::All;
}

}  // namespace

std::unique_ptr<FeatureDetector> BarcodeConfigBuilder::createDetector(std::string_view section,
                                                                      const SettingsStack& settings,
                                                                      const ConfigManager& /*manager*/) const {
    constexpr int kDefaultPixels = 4;
    // A setting must lie between 0 and 65535 to arrive unchanged, as the cast keeps only the low
    // 16 bits.
    const auto pixels = [&](std::string_view key) {
        return static_cast<uint16_t>(settings.intOr(section, key, kDefaultPixels));
    };

    const std::string kind = kindOf("Detector", section, settings);
    if (kind == "BarcodeDetector") return std::make_unique<BarcodeDetector>(detectionMode(section, settings));
    if (kind == "ChessNodesFeatureDistributor") return std::make_unique<ChessNodesFeatureDistributor>(pixels("step"));
    if (kind == "UniformFeatureDistributor") return std::make_unique<UniformFeatureDistributor>(pixels("margin"));
    return nullptr;
}

Ref<LocalizingMap> BarcodeConfigBuilder::createLocalizingMap(std::string_view section, const SettingsStack& settings,
                                                             const ConfigManager& /*manager*/) const {
    if (settings.getValue(section, "name") != "BarcodeLocalizingMap") return nullptr;
    return makeRef<BarcodeLocalizingMap>();
}

void registerBarcodeConfigBuilder() {
    // Initialising a local static runs once, and concurrent callers wait for it, so none returns
    // before addBuilder has finished.
    [[maybe_unused]] static const bool once = ConfigManager::instance().addBuilder(makeRef<BarcodeConfigBuilder>());
}

}  // namespace kelm
