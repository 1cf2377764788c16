#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/config/ConfigBuilder.h"

namespace kelm {

/// Turns the sections of a configuration into modules and their parts. It asks its builders in the order in which they
/// were added and takes the first answer; if none answers, the result is empty.
///
///     [Barcode]                       # a module names the sections of its parts
///     Localizer = LocalizerBarcode
///     [LocalizerBarcode]              # a part says what it is, and may name sections in turn
///     name = BarcodeLocalizingMap
///     Detector = BarcodeDetector
///
/// Any number of threads may build at once, but not while one adds a builder.
class ConfigManager {
public:
    /// Starts with a `PlanarObjectsConfigBuilder`.
    ConfigManager();

    /// The process-wide registry, made on first use.
    [[nodiscard]] static ConfigManager& instance();

    /// False for no builder. One that is listed already keeps its place.
    bool addBuilder(Ref<ConfigBuilder> builder);

    /// A new module. Its localizer comes from the section "Localizer" or, if that gives none, from the section that the
    /// key "Localizer" of its own section names; likewise "Tracker" and "PatchTracker". Its motion model comes from the
    /// section that "MotionModel" names, or else from its own. Empty unless it gets at least one of the two maps.
    [[nodiscard]] std::unique_ptr<SubProcessor> constructProcessor(std::string_view moduleName,
                                                                   const SettingsStack& settings) const;

    /// Gives `module` such parts, freshly built. False, with the module untouched, without either map.
    [[nodiscard]] bool constructProcessor(std::string_view moduleName, const SettingsStack& settings,
                                          SubProcessor& module) const;

    /// A map for either role. A detector that it lacks comes from the section that its key "Detector" names, or else
    /// from its own; likewise "Descriptor". Logs what was built.
    [[nodiscard]] Ref<LocalizingMap> constructLocalizer(std::string_view section, const SettingsStack& settings) const;

    /// No section means "PatchTracker". Logs what was built.
    [[nodiscard]] Ref<PatchTracker> constructPatchTracker(std::string_view section,
                                                          const SettingsStack& settings) const;

    // The first answer of the builders, as it is.

    [[nodiscard]] std::unique_ptr<SubProcessor> createProcessor(std::string_view moduleName) const;
    [[nodiscard]] std::unique_ptr<MotionModelHolder> createMotionModel(std::string_view section,
                                                                       const SettingsStack& settings) const;
    [[nodiscard]] std::unique_ptr<FeatureDetector> createDetector(std::string_view section,
                                                                  const SettingsStack& settings) const;
    [[nodiscard]] std::unique_ptr<FeatureDescriptor> createDescriptor(std::string_view section,
                                                                      const SettingsStack& settings) const;
    [[nodiscard]] Ref<RefCounted> createResource(std::string_view section) const;

private:
    std::vector<Ref<ConfigBuilder>> builders_;
};

}  // namespace kelm
