/*
 * Keeps the state behind `Localizer`: the settings, the engine with its modules, the selected
 * index and the last results. Modules are built from the settings through `ConfigManager`, so a
 * changed setting reaches an existing module only when that module is rebuilt. Most setters work
 * on `addressedModules`, the selected module or else the active ones. After a frame,
 * `gatherResults` copies what the targets report into a fixed array.
 */
#include "engine/LocalizerImpl.h"

#include <istream>
#include <string>

#include "core/ResourceStreamBuf.h"
#include "core/Text.h"
#include "engine/config/ConfigManager.h"
#include "engine/config/MotionFactories.h"

namespace kelm {
namespace {

constexpr int kNoModule = ModuleEngine::kNoModule;

bool isAllDigits(std::string_view text) {
    // True for an empty text as well, so `selectMode` deals with that case first.
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// The value of `key`, or else the name of its section.
std::string valueOrSection(const Settings& settings, std::string_view section, std::string_view key) {
    return settings.getValue(section, key).value_or(std::string(section));
}

}  // namespace

std::vector<SubProcessor*> LocalizerImpl::addressedModules() const {
    // A selected module is addressed without asking whether it is active.
    if (SubProcessor* selected = selectedModule()) return {selected};

    std::vector<SubProcessor*> modules;
    for (int index = 0; index < engine.moduleCount(); ++index) {
        if (engine.isActive(index)) modules.push_back(engine.moduleAt(index));
    }
    return modules;
}

void LocalizerImpl::gatherResults() {
    // Read once, so that the confidences and poses of one frame all refer to the same time.
    const uint32_t now = engine.time();
    TargetSet& targets = engine.targets();

    resultCount = 0;
    for (int index = 0; index < targets.size() && resultCount < results.size(); ++index) {
        TrackedTarget& target = targets[index];
        if (!target.isTracked() || !target.isReported()) continue;
        // `index` is the place among the targets and not among the results: if only targets 0 and
        // 2 are reported, results[1] has index 2.
        results[resultCount++] = {index, target.id(), target.confidenceAt(now), reportedPose(target, now)};
    }
}

Matrix4x4 LocalizerImpl::reportedPose(TrackedTarget& target, uint32_t time) const {
    // Read from right to left: `postTransform` leads into the object's coordinates, the pose from
    // there to the camera, and `preTransform` on from the camera.
    return preTransform * target.poseAt(time).toMatrix4x4() * postTransform;
}

bool LocalizerImpl::readConfig(std::string_view text) {
    // In this order on purpose: the predictor that a text names serves from the next configuration on.
    engine.setMotionPredictor(createMotionPredictor(settings));
    return settings.read(text);
}

bool LocalizerImpl::readConfigFile(std::string_view path) {
    ResourceStreamBuf file;
    if (!file.open(std::string(path))) return false;

    std::istream stream(&file);
    const bool wasRead = settings.read(stream);
    // Here the settings are read first, so a predictor that the file names serves at once. It is
    // set even if reading fails, from whatever the settings then hold. A file that does not open
    // changes nothing.
    engine.setMotionPredictor(createMotionPredictor(settings));
    return wasRead;
}

bool LocalizerImpl::setBarcodeDetectionMode(std::string_view mode) {
    // Follows the settings from the section "Barcode" to its localizer's section and on to the
    // detector's, where the mode is written. A configuration has to be read before, as one missing
    // link refuses the call.
    const std::optional<std::string> localizer = settings.getValue("Barcode", "Localizer");
    const std::optional<std::string> detector = localizer ? settings.getValue(*localizer, "Detector") : std::nullopt;
    return detector && settings.setValue(*detector, "BarcodeDetectionMode", mode);
}

ParamValue LocalizerImpl::localizerName() const {
    const SubProcessor* module = selectedModule();
    if (!module) return {};
    // The module's own answer goes before the settings. Failing that, a localizer section without
    // a "name" is reported by the section's own name.
    if (ParamValue own = module->getArrayParam("LocalizerName")) return own;

    const std::optional<std::string> section = settings.getValue(module->name(), "Localizer");
    return section ? valueOrSection(settings, *section, "name") : ParamValue();
}

bool LocalizerImpl::select(int index) {
    if (index >= engine.moduleCount()) return false;

    // Any negative index clears the selection and counts as success. Only an index past the end is
    // refused.
    selectedIndex = index < 0 ? kNoModule : index;
    return true;
}

bool LocalizerImpl::select(std::string_view name) {
    if (name.empty()) return select(kNoModule);

    const int index = engine.findModule(name);
    // The test has to come before `select`, which would take `kNoModule` as a wish to select
    // nothing and report success for an unknown name.
    return index != kNoModule && select(index);
}

bool LocalizerImpl::selectMode(std::string_view name, bool activate) {
    if (name.empty()) return switchModule(selectedIndex, activate);
    // Digits are read as an index before names are searched, so "2" means the third module even if
    // one is called "2".
    if (isAllDigits(name)) return switchModule(parseLeadingNumber<int>(name).value_or(kNoModule), activate);

    const int index = engine.findModule(name);
    if (index != kNoModule) return switchModule(index, activate);
    // An unknown name is built only to be activated. Deactivating it fails.
    return activate && buildModule(name);
}

bool LocalizerImpl::switchModule(int index, bool activate) {
    // The selection moves only once the engine has activated the module, so a failure leaves the
    // old one in place.
    if (activate) return engine.setActive(index) && select(index);

    if (index == selectedIndex) selectedIndex = kNoModule;
    return engine.setInactive(index);
}

bool LocalizerImpl::buildModule(std::string_view name) {
    // Without a "name" in its section, "DefaultMode" is itself the name of the module to build.
    const std::string moduleName = name == "DefaultMode" ? valueOrSection(settings, name, "name") : std::string(name);
    const int index = engine.addModule(ConfigManager::instance().constructProcessor(moduleName, {&settings}), true);
    return index != kNoModule && select(index);
}

bool LocalizerImpl::selectOnly(int index) {
    // The new module is activated before the others stop, so an index that is turned down leaves
    // them all as they were.
    if (!switchModule(index, true)) return false;

    for (int other = 0; other < engine.moduleCount(); ++other) {
        if (other != index) engine.setInactive(other);
    }
    return true;
}

bool LocalizerImpl::selectOnly(std::string_view name) {
    // Cleared so that after the loop it tells whether a module of that name was activated. If not,
    // the others are already off when `selectMode` tries the name as an index or builds it.
    selectedIndex = kNoModule;
    for (int index = 0; index < engine.moduleCount(); ++index) {
        switchModule(index, engine.moduleAt(index)->name() == name);
    }
    return selectedIndex != kNoModule || selectMode(name, true);
}

bool LocalizerImpl::setModulesActive(bool active) {
    if (selectedModule()) return active ? engine.setActive(selectedIndex) : engine.setInactive(selectedIndex);

    if (active) {
        engine.setAllActive();
    } else {
        engine.setAllInactive();
    }
    return true;
}

bool LocalizerImpl::setSmoothing(int percent) {
    if (percent < 0 || percent > 100) return false;

    const float gain = static_cast<float>(percent) * 0.01f;
    // The model lives only until this method returns, so `setMotionModel` must not hold on to the
    // pointer. 25 per cent gives a gain of 0.25, and 0 passes null, which stands for no model.
    const std::unique_ptr<MotionModelHolder> model =
        percent > 0 ? createMotionModelFromParameters(gain, kDefaultMotionParameter, kDefaultMotionParameter) : nullptr;
    for (SubProcessor* module : addressedModules()) module->targets().setMotionModel(model.get());
    return true;
}

bool LocalizerImpl::setInFigures(std::string_view name, int value) {
    bool accepted = false;
    for (const TargetPtr& target : engine.targets()) {
        // `|=` does not stop at the first success, so each tracked target with a figure gets the
        // value. One that accepts it is enough for true.
        if (target->isTracked() && target->figure()) accepted |= target->figure()->setParam(name, value);
    }
    return accepted;
}

ParamStatus LocalizerImpl::setMaxObjectsNumber(int count) {
    constexpr std::string_view kName = "maxObjectsNumber";

    // This is the answer when there is no module to address.
    ParamStatus status = ParamStatus::Refused;
    for (SubProcessor* module : addressedModules()) {
        const std::optional<int> current = module->getParam(kName);
        if (!current) return ParamStatus::Failed;

        // A module that already has this count is not rebuilt.
        if (*current == count) {
            status = ParamStatus::Ok;
        } else if (selectedModule()) {
            status = setAndRebuild(kName, count);
        } else {
            status = okOrRefused(module->setParam(kName, count) && rebuild(*module));
        }
    }
    return status;
}

void LocalizerImpl::setAutoselect(int value) {
    constexpr std::string_view kModuleName = "PlanarObjsLTE";

    // A missing key falls back to the section at hand, so with neither key both settings are
    // written to "PlanarObjsLTE" itself.
    const std::string localizer = valueOrSection(settings, kModuleName, "Localizer");
    const std::string detector = valueOrSection(settings, localizer, "Detector");
    settings.setInt(detector, "useAutoselect", value);
    // The two detectors exclude each other: 0 turns the contour detector on, and any other value
    // turns it off.
    settings.setInt(detector, "useContourDetector", value == 0 ? 1 : 0);

    for (int index = 0; index < engine.moduleCount(); ++index) {
        SubProcessor& module = *engine.moduleAt(index);
        if (module.name() == kModuleName) rebuild(module);
    }
}

bool LocalizerImpl::rebuild(SubProcessor& module) const {
    SettingsStack stack{&settings};
    module.copySettings(stack);
    // The existing module is handed over to be set up again, so its index in the engine and
    // pointers to it stay valid.
    return ConfigManager::instance().constructProcessor(module.name(), stack, module);
}

}  // namespace kelm
