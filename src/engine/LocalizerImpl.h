#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Settings.h"
#include "engine/Localizer.h"
#include "engine/ModuleEngine.h"

namespace kelm {

/// The state of a `Localizer`, and the work behind its parameters. `Localizer` says what each of them does.
struct LocalizerImpl {
    ModuleEngine engine;
    Settings settings;
    /// Where the selected module is, or `kNoModule`. It need not be active.
    int selectedIndex = ModuleEngine::kNoModule;

    Matrix4x4 preTransform;
    Matrix4x4 postTransform;
    std::array<LocalizerResult, Localizer::kMaxResults> results;
    size_t resultCount = 0;

    /// Null without a selection.
    [[nodiscard]] SubProcessor* selectedModule() const { return engine.moduleAt(selectedIndex); }

    /// Those that a setter goes to: the selected module or, without one, all that are active.
    [[nodiscard]] std::vector<SubProcessor*> addressedModules() const;

    /// Offers a setting to every addressed module, and returns whether `set` was true for any.
    template <typename Setter>
    [[nodiscard]] bool setInModules(Setter set) const {
        bool accepted = false;
        for (SubProcessor* module : addressedModules()) accepted |= set(*module);
        return accepted;
    }

    void gatherResults();
    [[nodiscard]] Matrix4x4 reportedPose(TrackedTarget& target, uint32_t time) const;

    [[nodiscard]] bool readConfig(std::string_view text);
    [[nodiscard]] bool readConfigFile(std::string_view path);
    [[nodiscard]] bool setBarcodeDetectionMode(std::string_view mode);
    [[nodiscard]] ParamValue localizerName() const;

    /// These two leave every module as active as it is.
    [[nodiscard]] bool select(int index);
    [[nodiscard]] bool select(std::string_view name);

    /// As `Localizer::selectMode`.
    [[nodiscard]] bool selectMode(std::string_view name, bool activate);
    /// These two select a module and make it the only active one; a name that no module has is built.
    [[nodiscard]] bool selectOnly(int index);
    [[nodiscard]] bool selectOnly(std::string_view name);
    [[nodiscard]] bool setModulesActive(bool active);
    [[nodiscard]] bool restart(int index) { return engine.setInactive(index) && engine.setActive(index); }

    [[nodiscard]] bool setSmoothing(int percent);
    [[nodiscard]] bool setInFigures(std::string_view name, int value);
    [[nodiscard]] ParamStatus setMaxObjectsNumber(int count);
    void setAutoselect(int value);

    /// For a parameter of the selected module that takes effect only when its parts are built.
    template <typename Value>
    [[nodiscard]] ParamStatus setAndRebuild(std::string_view name, const Value& value) {
        SubProcessor* module = selectedModule();
        if (!module || !module->setParam(name, value)) return ParamStatus::Refused;
        return okOrFailed(rebuild(*module));
    }

private:
    /// Activates and selects the module, or deactivates it and drops it from the selection.
    bool switchModule(int index, bool activate);
    [[nodiscard]] bool buildModule(std::string_view name);
    bool rebuild(SubProcessor& module) const;
};

}  // namespace kelm
