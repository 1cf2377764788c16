#include "core/Settings.h"

#include "core/Log.h"
#include "core/Text.h"

namespace kelm {
namespace {

std::string entryName(std::string_view group, std::string_view section, std::string_view key) {
    std::string name;
    if (!group.empty()) name.append(group).append("/");
    if (!section.empty()) name.append(section).append("/");
    name.append(key);
    return name;
}

template <typename T>
bool readNumber(const std::optional<std::string>& entry, T& value) {
    if (entry) value = parseLeadingNumber<T>(*entry).value_or(value);
    return entry.has_value();
}

}  // namespace

std::optional<std::string> Settings::getValue(std::string_view section, std::string_view key) const {
    return find(group_, section, key);
}

bool Settings::getInt(std::string_view section, std::string_view key, int& value) const {
    return readNumber(getValue(section, key), value);
}

bool Settings::getFloat(std::string_view section, std::string_view key, float& value) const {
    return readNumber(getValue(section, key), value);
}

int Settings::intOr(std::string_view section, std::string_view key, int fallback) const {
    getInt(section, key, fallback);
    return fallback;
}

float Settings::floatOr(std::string_view section, std::string_view key, float fallback) const {
    getFloat(section, key, fallback);
    return fallback;
}

std::vector<std::string> Settings::getTokens(std::string_view section, std::string_view key) const {
    const std::string value = getValue(section, key).value_or("");
    const std::vector<std::string_view> tokens = splitAtWhiteSpace(value);
    return {tokens.begin(), tokens.end()};
}

void Settings::getFloatList(std::string_view section, std::string_view key, std::vector<float>& values) const {
    for (const std::string& token : getTokens(section, key)) {
        values.push_back(parseLeadingNumber<float>(token).value_or(0.0f));
    }
}

void Settings::read_3_floats(float& x, float& y, float& z, std::string_view section, std::string_view key) const {
    std::vector<float> values;
    getFloatList(section, key, values);
    if (values.size() != 3) {
        KELM_LOG(Error, Core, "Need exactly three float values (in [%s]/%s)\n", std::string(section).c_str(),
                 std::string(key).c_str());
        return;
    }
    x = values[0];
    y = values[1];
    z = values[2];
}

bool Settings::setValue(std::string_view section, std::string_view key, std::string_view value) {
    return setGroupValue(group_, section, key, value);
}

bool Settings::setInt(std::string_view section, std::string_view key, int value) {
    return setGroupInt(group_, section, key, value);
}

bool Settings::setFloat(std::string_view section, std::string_view key, float value) {
    return setGroupFloat(group_, section, key, value);
}

std::optional<std::string> Settings::getGroupValue(std::string_view group, std::string_view section,
                                                   std::string_view key) {
    std::optional<std::string> value = find(group, section, key);
    if (value) group_ = group;
    return value;
}

bool Settings::getGroupInt(std::string_view group, std::string_view section, std::string_view key, int& value) {
    return readNumber(getGroupValue(group, section, key), value);
}

bool Settings::getGroupFloat(std::string_view group, std::string_view section, std::string_view key, float& value) {
    return readNumber(getGroupValue(group, section, key), value);
}

bool Settings::setGroupValue(std::string_view group, std::string_view section, std::string_view key,
                             std::string_view value) {
    if (key.empty()) return false;
    entries_[entryName(group, section, key)] = value;
    return true;
}

bool Settings::setGroupInt(std::string_view group, std::string_view section, std::string_view key, int value) {
    return setGroupValue(group, section, key, std::to_string(value));
}

bool Settings::setGroupFloat(std::string_view group, std::string_view section, std::string_view key, float value) {
    return setGroupValue(group, section, key, floatText(value));
}

std::optional<std::string> Settings::find(std::string_view group, std::string_view section,
                                          std::string_view key) const {
    if (key.empty()) return std::nullopt;
    const auto entry = entries_.find(entryName(group, section, key));
    if (entry == entries_.end()) return std::nullopt;
    return entry->second;
}

}  // namespace kelm
