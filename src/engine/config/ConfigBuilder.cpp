#include "engine/config/ConfigBuilder.h"

#include <optional>

#include "engine/config/MotionFactories.h"
#include "engine/tracking/SubProcessor.h"
#include "math/geometry/Angles.h"

namespace kelm {

std::unique_ptr<SubProcessor> ConfigBuilder::createProcessor(std::string_view) const {
    return nullptr;
}

std::unique_ptr<MotionModelHolder> ConfigBuilder::createMotionModel(std::string_view section,
                                                                    const SettingsStack& settings,
                                                                    const ConfigManager&) const {
    constexpr uint32_t kSmoothingWindow = 1000;
    constexpr float kProjectionThreshold2 = 1.0f / 36;
    constexpr float kTranslationThreshold2 = 0.01f;
    constexpr float kAngleThreshold = kPi / 16;

    if (settings.intOr(section, "useMotionModel", 1) == 0) return nullptr;

    float alpha = kDefaultMotionParameter;
    float beta = kDefaultMotionParameter;
    float damping = kDefaultMotionParameter;
    settings.read_3_floats(alpha, beta, damping, section, "motionModelParameters");
    std::unique_ptr<MotionModelHolder> model = createMotionModelFromParameters(alpha, beta, damping);

    if (settings.intOr(section, "enableSmoothing", 0) != 0) {
        model->enableSmoothing(kSmoothingWindow, kProjectionThreshold2, kTranslationThreshold2, kAngleThreshold);
    }
    return model;
}

std::unique_ptr<FeatureDetector> ConfigBuilder::createDetector(std::string_view, const SettingsStack&,
                                                               const ConfigManager&) const {
    return nullptr;
}

std::unique_ptr<FeatureDescriptor> ConfigBuilder::createDescriptor(std::string_view, const SettingsStack&,
                                                                   const ConfigManager&) const {
    return nullptr;
}

Ref<LocalizingMap> ConfigBuilder::createLocalizingMap(std::string_view, const SettingsStack&,
                                                      const ConfigManager&) const {
    return nullptr;
}

Ref<PatchTracker> ConfigBuilder::createPatchTracker(std::string_view, const SettingsStack&,
                                                    const ConfigManager&) const {
    return nullptr;
}

Ref<RefCounted> ConfigBuilder::createResource(std::string_view) const {
    return nullptr;
}

std::string ConfigBuilder::kindOf(std::string_view role, std::string_view section, const SettingsStack& settings) {
    if (const std::optional<std::string> kind = settings.getValue(section, role)) return *kind;
    return settings.getValue(section, "name").value_or("");
}

}  // namespace kelm
