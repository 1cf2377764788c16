#include "core/SettingsStack.h"

namespace kelm {

SettingsStack::SettingsStack(std::initializer_list<const Settings*> layers) {
    for (const Settings* layer : layers) push(layer);
}

bool SettingsStack::push(const Settings* settings) {
    if (!settings) return false;
    layers_.push_back(settings);
    return true;
}

bool SettingsStack::pop() {
    if (layers_.empty()) return false;
    layers_.pop_back();
    return true;
}

std::optional<std::string> SettingsStack::getValue(std::string_view section, std::string_view key) const {
    const std::optional<Location> found = locate(section, key);
    return found ? found->layer->getValue(found->section, key) : std::nullopt;
}

bool SettingsStack::getInt(std::string_view section, std::string_view key, int& value) const {
    const std::optional<Location> found = locate(section, key);
    return found && found->layer->getInt(found->section, key, value);
}

bool SettingsStack::getFloat(std::string_view section, std::string_view key, float& value) const {
    const std::optional<Location> found = locate(section, key);
    return found && found->layer->getFloat(found->section, key, value);
}

int SettingsStack::intOr(std::string_view section, std::string_view key, int fallback) const {
    getInt(section, key, fallback);
    return fallback;
}

float SettingsStack::floatOr(std::string_view section, std::string_view key, float fallback) const {
    getFloat(section, key, fallback);
    return fallback;
}

bool SettingsStack::read_3_floats(float& x, float& y, float& z, std::string_view section, std::string_view key) const {
    const std::optional<Location> found = locate(section, key);
    if (found) found->layer->read_3_floats(x, y, z, found->section, key);
    return found.has_value();
}

std::optional<SettingsStack::Location> SettingsStack::locate(std::string_view section, std::string_view key) const {
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
        for (const std::string_view candidate : {section, std::string_view()}) {
            if ((*layer)->getValue(candidate, key)) return Location{*layer, candidate};
        }
    }
    return std::nullopt;
}

}  // namespace kelm
