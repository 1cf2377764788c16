#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/Ref.h"
#include "core/SettingsStack.h"

namespace kelm {

class ConfigManager;
class FeatureDescriptor;
class FeatureDetector;
class LocalizingMap;
class MotionModelHolder;
class PatchTracker;
class SubProcessor;

/// A plug-in that makes the objects that sections of a configuration describe.
///
/// A builder overrides the factories for the names that it knows, and answers nothing for any other name, so that the
/// `ConfigManager` asks the next one. Several threads may ask at once.
class ConfigBuilder : public RefCounted {
public:
    /// A module to take the place of a plain `SubProcessor`.
    [[nodiscard]] virtual std::unique_ptr<SubProcessor> createProcessor(std::string_view moduleName) const;

    /// A damped model with the three "motionModelParameters", and a smoother if "enableSmoothing" is not 0. Nothing if
    /// "useMotionModel" is 0.
    [[nodiscard]] virtual std::unique_ptr<MotionModelHolder> createMotionModel(std::string_view section,
                                                                               const SettingsStack& settings,
                                                                               const ConfigManager& manager) const;

    [[nodiscard]] virtual std::unique_ptr<FeatureDetector> createDetector(std::string_view section,
                                                                          const SettingsStack& settings,
                                                                          const ConfigManager& manager) const;

    [[nodiscard]] virtual std::unique_ptr<FeatureDescriptor> createDescriptor(std::string_view section,
                                                                              const SettingsStack& settings,
                                                                              const ConfigManager& manager) const;

    /// The manager gives the map the detector and the descriptor that it lacks.
    [[nodiscard]] virtual Ref<LocalizingMap> createLocalizingMap(std::string_view section,
                                                                 const SettingsStack& settings,
                                                                 const ConfigManager& manager) const;

    [[nodiscard]] virtual Ref<PatchTracker> createPatchTracker(std::string_view section, const SettingsStack& settings,
                                                               const ConfigManager& manager) const;

    /// Anything else that the builder has to share.
    [[nodiscard]] virtual Ref<RefCounted> createResource(std::string_view section) const;

protected:
    ConfigBuilder() = default;

    /// Which kind of `role`, such as "Detector", a section describes: the value of the key `role` or, without that key,
    /// of "name". Empty without either.
    [[nodiscard]] static std::string kindOf(std::string_view role, std::string_view section,
                                            const SettingsStack& settings);
};

}  // namespace kelm
