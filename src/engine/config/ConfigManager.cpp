#include "engine/config/ConfigManager.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/Log.h"
#include "core/NeverDestroyed.h"
#include "engine/config/PlanarObjectsConfigBuilder.h"
#include "engine/tracking/SubProcessor.h"
#include "pose/motion/MotionModelHolder.h"

namespace kelm {
namespace {

constexpr std::string_view kPatchTrackerRole = "PatchTracker";

template <typename Product, typename... Parameters, typename... Arguments>
Product firstAnswer(const std::vector<Ref<ConfigBuilder>>& builders,
                    Product (ConfigBuilder::*factory)(Parameters...) const, const Arguments&... arguments) {
    for (const Ref<ConfigBuilder>& builder : builders) {
        if (Product product = (*builder.*factory)(arguments...)) return product;
    }
    return nullptr;
}

/// Finds the sections that describe the parts of something, and has a manager build from them.
class PartSource {
public:
    template <typename Part>
    using Factory = Part (ConfigManager::*)(std::string_view, const SettingsStack&) const;

    PartSource(const ConfigManager& manager, std::string_view section, const SettingsStack& settings)
        : manager_(manager), section_(section), settings_(settings) {}

    /// A section that is called like the role serves every module, ahead of the one that the module names.
    template <typename Part>
    Part sharedOrNamed(std::string_view role, Factory<Part> factory) const {
        Part part = (manager_.*factory)(role, settings_);
        return part ? std::move(part) : named(role, factory);
    }

    /// A map may describe a part in its own section.
    template <typename Part>
    Part namedOrOwn(std::string_view role, Factory<Part> factory) const {
        Part part = named(role, factory);
        return part ? std::move(part) : (manager_.*factory)(section_, settings_);
    }

private:
    template <typename Part>
    Part named(std::string_view role, Factory<Part> factory) const {
        const std::optional<std::string> partSection = settings_.getValue(section_, role);
        return partSection ? (manager_.*factory)(*partSection, settings_) : nullptr;
    }

    const ConfigManager& manager_;
    std::string_view section_;
    const SettingsStack& settings_;
};

/// All that a configuration gives a module.
struct Equipment {
    ModuleParts parts;
    std::unique_ptr<MotionModelHolder> motionModel;

    void installIn(SubProcessor& module) const {
        module.setLocalizer(parts.localizer);
        module.setTracker(parts.tracker);
        module.setPatchTracker(parts.patchTracker);
        module.targets().setMotionModel(motionModel.get());
    }
};

std::optional<Equipment> buildEquipment(const ConfigManager& manager, std::string_view moduleName,
                                        const SettingsStack& settings) {
    const PartSource source(manager, moduleName, settings);
    ModuleParts parts;
    parts.localizer = source.sharedOrNamed("Localizer", &ConfigManager::constructLocalizer);
    parts.tracker = source.sharedOrNamed("Tracker", &ConfigManager::constructLocalizer);
    if (!parts.localizer && !parts.tracker) return std::nullopt;
    parts.patchTracker = source.sharedOrNamed(kPatchTrackerRole, &ConfigManager::constructPatchTracker);

    const std::string motionSection = settings.getValue(moduleName, "MotionModel").value_or(std::string(moduleName));
    return Equipment{std::move(parts), manager.createMotionModel(motionSection, settings)};
}

template <typename Part>
std::string describeOrNull(const Part* part) {
    return part ? part->describe() : "NULL";
}

}  // namespace

ConfigManager::ConfigManager() {
    registerPlanarObjectsConfigBuilder(*this);
}

ConfigManager& ConfigManager::instance() {
    static NeverDestroyed<ConfigManager> registry;
    return *registry;
}

bool ConfigManager::addBuilder(Ref<ConfigBuilder> builder) {
    if (!builder) return false;
    if (std::find(builders_.begin(), builders_.end(), builder) == builders_.end()) {
        builders_.push_back(std::move(builder));
    }
    return true;
}

std::unique_ptr<SubProcessor> ConfigManager::constructProcessor(std::string_view moduleName,
                                                                const SettingsStack& settings) const {
    const std::optional<Equipment> equipment = buildEquipment(*this, moduleName, settings);
    if (!equipment) return nullptr;

    std::unique_ptr<SubProcessor> module = createProcessor(moduleName);
    if (!module) module = std::make_unique<SubProcessor>();
    module->setModuleName(moduleName);
    equipment->installIn(*module);
    return module;
}

bool ConfigManager::constructProcessor(std::string_view moduleName, const SettingsStack& settings,
                                       SubProcessor& module) const {
    const std::optional<Equipment> equipment = buildEquipment(*this, moduleName, settings);
    if (equipment) equipment->installIn(module);
    return equipment.has_value();
}

Ref<LocalizingMap> ConfigManager::constructLocalizer(std::string_view section, const SettingsStack& settings) const {
    Ref<LocalizingMap> map = firstAnswer(builders_, &ConfigBuilder::createLocalizingMap, section, settings, *this);
    if (!map) {
        KELM_LOG(Info, Core, "Localizer: NOT SET\n");
        return nullptr;
    }

    const PartSource source(*this, section, settings);
    if (!map->detector()) map->setDetector(source.namedOrOwn("Detector", &ConfigManager::createDetector));
    if (!map->descriptor()) map->setDescriptor(source.namedOrOwn("Descriptor", &ConfigManager::createDescriptor));

    KELM_LOG(Info, Core, "Localizer: %s\n", map->describe().c_str());
    KELM_LOG(Info, Core, "Localizer descriptor: %s\n", describeOrNull(map->descriptor()).c_str());
    KELM_LOG(Info, Core, "Localizer detector: %s\n", describeOrNull(map->detector()).c_str());
    return map;
}

Ref<PatchTracker> ConfigManager::constructPatchTracker(std::string_view section, const SettingsStack& settings) const {
    if (section.empty()) section = kPatchTrackerRole;
    Ref<PatchTracker> tracker = firstAnswer(builders_, &ConfigBuilder::createPatchTracker, section, settings, *this);
    if (!tracker) {
        KELM_LOG(Info, Core, "PatchTracker: NOT SET\n");
        return nullptr;
    }

    KELM_LOG(Info, Core, "PatchTracker: %s\n", tracker->describe().c_str());
    if (const FeatureDetector* detector = tracker->detector()) {
        KELM_LOG(Info, Core, "PatchTracker detector: %s\n", detector->describe().c_str());
    } else {
        KELM_LOG(Error, Core, "PatchTracker detector: NOT SET\n");
    }
    return tracker;
}

std::unique_ptr<SubProcessor> ConfigManager::createProcessor(std::string_view moduleName) const {
    return firstAnswer(builders_, &ConfigBuilder::createProcessor, moduleName);
}

std::unique_ptr<MotionModelHolder> ConfigManager::createMotionModel(std::string_view section,
                                                                    const SettingsStack& settings) const {
    return firstAnswer(builders_, &ConfigBuilder::createMotionModel, section, settings, *this);
}

std::unique_ptr<FeatureDetector> ConfigManager::createDetector(std::string_view section,
                                                               const SettingsStack& settings) const {
    return firstAnswer(builders_, &ConfigBuilder::createDetector, section, settings, *this);
}

std::unique_ptr<FeatureDescriptor> ConfigManager::createDescriptor(std::string_view section,
                                                                   const SettingsStack& settings) const {
    return firstAnswer(builders_, &ConfigBuilder::createDescriptor, section, settings, *this);
}

Ref<RefCounted> ConfigManager::createResource(std::string_view section) const {
    return firstAnswer(builders_, &ConfigBuilder::createResource, section);
}

}  // namespace kelm
