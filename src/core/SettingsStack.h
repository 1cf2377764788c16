#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Settings.h"

namespace kelm {

/// Layers of `Settings` in which the newer override the older. It owns none of them: they must outlive every lookup.
///
/// A lookup goes from the newest layer to the oldest and tries in each first the section, then the key outside any
/// section. The first entry that exists answers, also when a number is wanted and it holds none.
class SettingsStack {
public:
    SettingsStack() = default;

    /// Pushes `layers`, oldest first.
    SettingsStack(std::initializer_list<const Settings*> layers);

    /// False, without effect, for null.
    bool push(const Settings* settings);

    /// Drops the newest layer; false when there is none.
    bool pop();

    void clear() { layers_.clear(); }
    [[nodiscard]] bool empty() const { return layers_.empty(); }
    [[nodiscard]] size_t size() const { return layers_.size(); }

    [[nodiscard]] std::optional<std::string> getValue(std::string_view section, std::string_view key) const;

    /// Return whether an entry exists. `value` changes only if that entry also starts with a number that fits.
    bool getInt(std::string_view section, std::string_view key, int& value) const;
    bool getFloat(std::string_view section, std::string_view key, float& value) const;

    /// The entry's number, or `fallback` when it is missing or holds none.
    [[nodiscard]] int intOr(std::string_view section, std::string_view key, int fallback) const;
    [[nodiscard]] float floatOr(std::string_view section, std::string_view key, float fallback) const;

    /// `Settings::read_3_floats` on the entry that answers. Without one it returns false and logs nothing.
    bool read_3_floats(float& x, float& y, float& z, std::string_view section, std::string_view key) const;

private:
    struct Location {
        const Settings* layer;
        std::string_view section;
    };

    [[nodiscard]] std::optional<Location> locate(std::string_view section, std::string_view key) const;

    std::vector<const Settings*> layers_;
};

}  // namespace kelm
